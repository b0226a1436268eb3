M ALFA        12.5
M BETA         0,1
