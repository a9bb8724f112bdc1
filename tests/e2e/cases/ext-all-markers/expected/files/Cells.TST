Item
Centred
Right
12.50


