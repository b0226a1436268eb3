F written with CR LF line ends, as Windows editors save
M Насос        3,5
MPUMP 2       7.75
I Бак         0,25        1.5
K TANK         -10       20,5
