F lint fixture
M A              1
m A           12.5
 M B              1
g C              1          2
; mind the gap: 12 3
  words only here
