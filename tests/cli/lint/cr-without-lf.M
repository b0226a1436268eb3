F lint fixture
M A              1M B              2M C              3
M D              4
