F a name with byte 0x98, which code page 1251 leaves without a character
M GOOD        1.25
M BA˜D        2.5
M AFTER         3
