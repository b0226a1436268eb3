F the fourth line is too short for an M record (it needs 7 characters)
M ONE          1.5
G TWO          2,5          3
M SHRT
M NEVER          9
