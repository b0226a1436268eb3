F lint fixture

M A              1
