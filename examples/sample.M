F sample data: every record kind, both decimal separators, Cyrillic names
M ALFA        12.5
M BETA         0,1
M Колба      -3.25
G RIVER    1234,56        0.5
IУзел 1        100      -2,75
K KEY       7.25e2       1e-3
; lines with other codes are passed over
G Мост        42.0     17,125   columns from 30 on are ignored
