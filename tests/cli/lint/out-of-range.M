F lint fixture
M A          1e999
M B         -1e400
M C         1e-999
M D         0e-999
