F lint fixture
M A        1,234.5
G B              1   2.500,75
