F lint fixture
M AB˜C           1
M ÀÁ             2
