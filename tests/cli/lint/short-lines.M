F lint fixture
M A              1
M SHRT
M B              2
G TOO SHORT 1
M C               
