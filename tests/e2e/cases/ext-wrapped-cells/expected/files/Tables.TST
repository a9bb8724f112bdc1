Total
The quick__
  brown fox
Line one\013\010__
  Line two
a\009b

Sales -__
  1995
