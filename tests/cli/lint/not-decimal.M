F lint fixture
M A            n/a
M B        1 000,5
M C           0x1A
I D            inf        nan
M E         12.5kg
