M A              1
