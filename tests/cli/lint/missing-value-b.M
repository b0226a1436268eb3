F lint fixture
G A              1
K B              1          2
