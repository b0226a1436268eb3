F lint fixture
M РљРѕС          1
M Кот            2
M РЎРѕС          3
