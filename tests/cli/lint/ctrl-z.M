F lint fixture
M A              1
M B              2
