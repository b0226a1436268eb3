F lint fixture
M A           12.5     7
M B    123456789012345
M C              1   a comment
G D              1          2 3
