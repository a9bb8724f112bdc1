Total
The quick brown fox
Line one\013\010__
  Line two
a\009b

Sales - 1995
