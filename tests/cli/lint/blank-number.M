F lint fixture
M A               
G B                         2
K C              3           
