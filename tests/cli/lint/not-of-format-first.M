# exported table
M A              1
