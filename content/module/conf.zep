; The configuration of Varnel-IV, our own base game module.
;
; The last value is the configuration context: its first 15 values are read
; by position, in the order their set-words first appear, so no other
; set-word may stand among them.  The word none in the data stands for the
; value none (qelmod makes it one).  Tile, image and label names that the
; engine looks up are spelt as the engine spells them; every other name and
; text is ours.  Build: the base_module target (qelmod), which checks the
; traps of writing the configuration this way.

tile-rules: [
    ; name    speed,effect,walk-on,walk-off,flags,movement mask
    default   0,0
    land      0,0,126,126,1536,0
    brush     1,0,126,126,1536,0
    forest    2,0,126,126,1024,0
    hills     3,0,126,126,1024,0
    swamp     1,4,126,126,1536,0
    lava      0,6,126,126,1024,0
    deep      0,0,0,126,2048,3
    shallow   0,0,0,126,2048,1
    rock      0,0,0,126,0,12
    door      0,0,0,126,8224,0
    locked    0,0,0,126,8256,0
    chest     0,0,126,126,8320,0
    counter   0,0,0,0,16,12
    being     0,0,0,126,0,0
    ship      0,0,126,126,1,0
    horse     0,0,126,126,2,0
    balloon   0,0,126,126,4,0
    fire      0,1,126,126,8,0
    sleepf    0,2,126,126,8,0
    poison    0,3,126,126,8,0
    energy    0,5,0,126,8,0
    wall      0,0,0,0,0,8
]

context [
    ; 0: name, (defense, class mask); index 0 is no armour
    armour: [
        "Skin"          0,255
        "Cloth"         8,255
        "Leather"       16,255
        "Chain Mail"    24,244
        "Plate Mail"    32,36
        "Magic Chain"   40,244
        "Magic Plate"   48,36
        "Mystic Robe"   60,255
    ]

    ; 1: abbreviation, name, (range, damage, flags, class mask), then the
    ; hit, miss and leave tiles when they differ
    weapons: [
        "Hnd" "Hands"           0,8,0,255
        "Stf" "Staff"           0,16,0,255
        "Dag" "Dagger"          1,24,2,255
        "Slg" "Sling"           3,32,0,207
        "Mce" "Mace"            0,40,0,238
        "Axe" "Axe"             0,48,0,228
        "Swd" "Sword"           0,56,0,228
        "Bow" "Bow"             4,48,0,234
        "Xbw" "Crossbow"        5,56,0,228
        "Oil" "Flaming Oil"     5,64,5,255 fire_field miss_flash fire_field
        "Hal" "Halberd"         2,96,128,36
        "MAx" "Magic Axe"       1,96,258,228
        "MSw" "Magic Sword"     0,128,0,228
        "MBw" "Magic Bow"       5,112,0,234
        "Wnd" "Magic Wand"      6,160,8,9 magic_flash magic_flash none
        "Mys" "Mystic Sword"    0,255,16,255
        "Ray" "Ray Gun"         3,255,16,255 magic_flash miss_flash none
    ]

    ; 2: (id, leader, spawn, hit points, experience, encounter size), name,
    ; tile, (attributes, movement, resists, options, played-game tile byte),
    ; then the ranged hit and miss tiles, camouflage and world ranged tile
    creatures: [
        0,0,0,100,0,0 "Mage"          mage         0,0,0,0,32
        1,0,0,100,0,0 "Bard"          bard         0,0,0,0,33
        2,0,0,100,0,0 "Fighter"       fighter      0,0,0,0,34
        3,0,0,100,0,0 "Druid"         druid        0,0,0,0,35
        4,0,0,100,0,0 "Tinker"        tinker       0,0,0,0,36
        5,0,0,100,0,0 "Paladin"       paladin      0,0,0,0,37
        6,0,0,100,0,0 "Ranger"        ranger       0,0,0,0,38
        7,0,0,100,0,0 "Shepherd"      shepherd     0,0,0,0,39
        8,0,0,64,0,0 "Villager"      villager     528,2,0,0,40
        9,0,0,64,0,0 "Beggar"        beggar       528,2,0,0,41
        10,0,0,128,8,0 "Guard"         guard        0,1,0,0,42
        11,0,0,64,0,0 "Merchant"      merchant     528,1,0,0,43
        12,0,0,64,0,0 "Jester"        jester       528,2,0,0,44
        13,0,0,64,0,0 "Child"         child        528,2,0,0,45
        14,0,0,64,0,0 "Monk"          monk         528,2,0,0,46
        15,0,0,64,0,0 "Wizard"        wizard       528,2,0,0,106
        16,0,0,64,0,0 "Lord"          lord         528,1,0,0,107
        17,0,0,64,0,0 "Warden"        warden       528,1,0,0,47
        18,39,0,128,24,2 "Pirate Ship"   pirate_ship  0,8,0,1,68 hit_flash miss_flash none none
        19,0,0,64,16,2 "Sea Serpent"   sea_serpent  0,4,0,1,72
        20,0,0,96,20,2 "Kraken"        kraken       0,4,0,0,73
        21,0,0,112,24,2 "Sea Dragon"    sea_dragon   0,4,0,1,74 hit_flash miss_flash none fire_field
        22,0,0,48,12,2 "Sea Eel"       sea_eel      0,4,0,0,75
        23,0,0,255,16,0 "Whirlpool"     whirlpool    64,6,0,0,76
        24,0,0,255,16,0 "Twister"       twister      64,2,0,0,77
        25,0,0,16,4,4 "Rat"           rat          1024,0,0,0,78
        26,0,0,24,4,4 "Bat"           bat          0,16,0,0,79
        27,0,0,32,6,4 "Spider"        spider       0,0,0,0,80
        28,0,0,48,8,4 "Ghost"         ghost        264,16,0,0,81
        29,0,0,40,6,4 "Slime"         slime        16384,0,0,0,82
        30,0,0,96,12,4 "Troll"         troll        0,0,0,0,83
        31,0,0,32,6,4 "Gremlin"       gremlin      1,0,0,0,84
        32,0,0,80,12,4 "Mimic"         mimic        256,1,0,0,85
        33,0,0,112,16,4 "Reaper"        reaper       4,1,0,0,86
        34,0,0,8,2,4 "Insect"        insect       0,16,0,0,87
        35,0,34,96,16,4 "Gazer"         gazer        4,0,0,0,88
        36,0,0,64,12,4 "Phantom"       phantom      8,16,0,0,89
        37,45,0,48,6,6 "Orc"           orc          0,0,0,0,90
        38,37,0,32,4,6 "Goblin"        goblin       2,0,0,0,91
        39,0,0,40,6,6 "Wolf"          wolf         1024,0,0,0,92
        40,0,0,64,8,6 "Bear"          bear         0,0,0,0,93
        41,0,0,24,4,6 "Viper"         viper        0,0,0,0,94
        42,44,0,40,6,6 "Skeleton"      skeleton     8,0,0,0,95
        43,44,0,48,6,6 "Zombie"        zombie       8,0,0,0,96
        44,0,0,112,20,6 "Lich"          lich         12,0,0,1,97 random random none none
        45,0,0,96,12,6 "Ogre"          ogre         0,0,0,0,98
        46,0,0,128,16,6 "Giant"         giant        0,0,0,0,99
        47,0,0,144,20,6 "Hydra"         hydra        0,0,0,1,100 hit_flash miss_flash none fire_field
        48,0,0,96,16,6 "Wyvern"        wyvern       0,16,0,0,101
        49,0,0,112,16,6 "Drake"         drake        0,16,0,0,102
        50,0,0,128,20,6 "Manticore"     manticore    0,0,0,1,103 hit_flash miss_flash none fire_field
        51,0,0,160,24,6 "Golem"         golem        32,0,0,1,104 hit_flash miss_flash none energy_field
        52,0,0,200,32,6 "Dragon"        dragon       0,16,0,0,105
    ]

    ; 3: pictures: name, file, (width, height, depth), (type, tiles, fix-up),
    ; sub-images.  "vn/" files are our played-game files (content/vn), 4-bit
    ; pictures of file type 2 raw, 3 run-length, 4 LZW or 5 VZ LZW; "IM"
    ; files are the module's own PNG pictures.  The tiles' black turns
    ; transparent from tile 16 on (fix-up 6); so does the black of the
    ; virtues' and principles' signs (fix-up 5), which gather in the map
    ; area one by one.
    imagesets: [
        charset          "vn/charset.ega" 8,2048,4 2,0,0 none
        tiles            "vn/tiles.ega" 16,1904,4 3,119,6 [
            tile_deep_water 0,0,16,16
            tile_water 0,16,16,16
            tile_shallows 0,32,16,16
            tile_swamp 0,48,16,16
            tile_grass 0,64,16,16
            tile_brush 0,80,16,16
            tile_forest 0,96,16,16
            tile_hills 0,112,16,16
            tile_mountains 0,128,16,16
            tile_dungeon 0,144,16,16
            tile_town 0,160,16,16
            tile_castle 0,176,16,16
            tile_city 0,192,16,16
            tile_lcb_entrance 0,208,16,16
            tile_lava 0,224,16,16
            tile_shrine 0,240,16,16
            tile_ship 0,256,16,16,4
            tile_horse 0,320,16,16,2
            tile_brick_floor 0,352,16,16
            tile_bridge 0,368,16,16
            tile_balloon 0,384,16,16
            tile_bridge_n 0,400,16,16
            tile_bridge_s 0,416,16,16
            tile_chest 0,432,16,16
            tile_door 0,448,16,16
            tile_locked_door 0,464,16,16
            tile_brick_wall 0,480,16,16
            tile_avatar 0,496,16,16
            tile_mage 0,512,16,16
            tile_bard 0,528,16,16
            tile_fighter 0,544,16,16
            tile_druid 0,560,16,16
            tile_tinker 0,576,16,16
            tile_paladin 0,592,16,16
            tile_ranger 0,608,16,16
            tile_shepherd 0,624,16,16
            tile_villager 0,640,16,16
            tile_beggar 0,656,16,16
            tile_guard 0,672,16,16
            tile_merchant 0,688,16,16
            tile_jester 0,704,16,16
            tile_child 0,720,16,16
            tile_monk 0,736,16,16
            tile_warden 0,752,16,16
            tile_corpse 0,768,16,16
            tile_hit_flash 0,784,16,16
            tile_miss_flash 0,800,16,16
            tile_magic_flash 0,816,16,16
            tile_wisp 0,832,16,16
            tile_poison_field 0,848,16,16
            tile_energy_field 0,864,16,16
            tile_fire_field 0,880,16,16
            tile_sleep_field 0,896,16,16
            tile_up_ladder 0,912,16,16
            tile_down_ladder 0,928,16,16
            tile_up_down_ladder 0,944,16,16
            tile_counter 0,960,16,16
            tile_dungeon_floor 0,976,16,16
            tile_sign 0,992,16,16
            tile_moongate_opening 0,1008,16,16
            tile_moongate 0,1024,16,16,4
            tile_pirate_ship 0,1088,16,16,4
            tile_sea_serpent 0,1152,16,16
            tile_kraken 0,1168,16,16
            tile_sea_dragon 0,1184,16,16
            tile_sea_eel 0,1200,16,16
            tile_whirlpool 0,1216,16,16
            tile_twister 0,1232,16,16
            tile_rat 0,1248,16,16
            tile_bat 0,1264,16,16
            tile_spider 0,1280,16,16
            tile_ghost 0,1296,16,16
            tile_slime 0,1312,16,16
            tile_troll 0,1328,16,16
            tile_gremlin 0,1344,16,16
            tile_mimic 0,1360,16,16
            tile_reaper 0,1376,16,16
            tile_insect 0,1392,16,16
            tile_gazer 0,1408,16,16
            tile_phantom 0,1424,16,16
            tile_orc 0,1440,16,16
            tile_goblin 0,1456,16,16
            tile_wolf 0,1472,16,16
            tile_bear 0,1488,16,16
            tile_viper 0,1504,16,16
            tile_skeleton 0,1520,16,16
            tile_zombie 0,1536,16,16
            tile_lich 0,1552,16,16
            tile_ogre 0,1568,16,16
            tile_giant 0,1584,16,16
            tile_hydra 0,1600,16,16
            tile_wyvern 0,1616,16,16
            tile_drake 0,1632,16,16
            tile_manticore 0,1648,16,16
            tile_golem 0,1664,16,16
            tile_dragon 0,1680,16,16
            tile_wizard 0,1696,16,16
            tile_lord 0,1712,16,16
            tile_ceiling_hole 0,1728,16,16
            tile_floor_hole 0,1744,16,16
            tile_magic_orb 0,1760,16,16
            tile_fountain 0,1776,16,16
            tile_dungeon_altar 0,1792,16,16
            tile_dungeon_door 0,1808,16,16
            tile_dungeon_room 0,1824,16,16
            tile_secret_door 0,1840,16,16
            tile_unimpl_ceiling_hole 0,1856,16,16
            tile_unimpl_floor_hole 0,1872,16,16
            tile_black 0,1888,16,16
        ]
        beasties         "IMbs" -1,-1,0 1,0,0 [
            beast0frame00 0,0,48,32  beast0frame01 0,32,48,32  beast0frame02 0,64,48,32  beast0frame03 0,96,48,32
            beast1frame00 48,0,48,32 beast1frame01 48,32,48,32 beast1frame02 48,64,48,32 beast1frame03 48,96,48,32
        ]
        gemtiles         "IMgm" -1,-1,0 1,128,0 none
        ; the dungeon view's walls, doors, ladders, holes and pits, chunk IMnn
        ; for graphic n of the view's numbering (content/module: mkvndata dungeon)
        dung0_lft_ew             "IM00" -1,-1,0 1,0,0 none
        dung0_lft_ns             "IM01" -1,-1,0 1,0,0 none
        dung0_mid_ew             "IM02" -1,-1,0 1,0,0 none
        dung0_mid_ns             "IM03" -1,-1,0 1,0,0 none
        dung0_rgt_ew             "IM04" -1,-1,0 1,0,0 none
        dung0_rgt_ns             "IM05" -1,-1,0 1,0,0 none
        dung1_lft_ew             "IM06" -1,-1,0 1,0,0 none
        dung1_lft_ns             "IM07" -1,-1,0 1,0,0 none
        dung1_mid_ew             "IM08" -1,-1,0 1,0,0 none
        dung1_mid_ns             "IM09" -1,-1,0 1,0,0 none
        dung1_rgt_ew             "IM10" -1,-1,0 1,0,0 none
        dung1_rgt_ns             "IM11" -1,-1,0 1,0,0 none
        dung2_lft_ew             "IM12" -1,-1,0 1,0,0 none
        dung2_lft_ns             "IM13" -1,-1,0 1,0,0 none
        dung2_mid_ew             "IM14" -1,-1,0 1,0,0 none
        dung2_mid_ns             "IM15" -1,-1,0 1,0,0 none
        dung2_rgt_ew             "IM16" -1,-1,0 1,0,0 none
        dung2_rgt_ns             "IM17" -1,-1,0 1,0,0 none
        dung3_lft_ew             "IM18" -1,-1,0 1,0,0 none
        dung3_lft_ns             "IM19" -1,-1,0 1,0,0 none
        dung3_mid_ew             "IM20" -1,-1,0 1,0,0 none
        dung3_mid_ns             "IM21" -1,-1,0 1,0,0 none
        dung3_rgt_ew             "IM22" -1,-1,0 1,0,0 none
        dung3_rgt_ns             "IM23" -1,-1,0 1,0,0 none
        dung0_lft_ew_door        "IM24" -1,-1,0 1,0,0 none
        dung0_lft_ns_door        "IM25" -1,-1,0 1,0,0 none
        dung0_mid_ew_door        "IM26" -1,-1,0 1,0,0 none
        dung0_mid_ns_door        "IM27" -1,-1,0 1,0,0 none
        dung0_rgt_ew_door        "IM28" -1,-1,0 1,0,0 none
        dung0_rgt_ns_door        "IM29" -1,-1,0 1,0,0 none
        dung1_lft_ew_door        "IM30" -1,-1,0 1,0,0 none
        dung1_lft_ns_door        "IM31" -1,-1,0 1,0,0 none
        dung1_mid_ew_door        "IM32" -1,-1,0 1,0,0 none
        dung1_mid_ns_door        "IM33" -1,-1,0 1,0,0 none
        dung1_rgt_ew_door        "IM34" -1,-1,0 1,0,0 none
        dung1_rgt_ns_door        "IM35" -1,-1,0 1,0,0 none
        dung2_lft_ew_door        "IM36" -1,-1,0 1,0,0 none
        dung2_lft_ns_door        "IM37" -1,-1,0 1,0,0 none
        dung2_mid_ew_door        "IM38" -1,-1,0 1,0,0 none
        dung2_mid_ns_door        "IM39" -1,-1,0 1,0,0 none
        dung2_rgt_ew_door        "IM40" -1,-1,0 1,0,0 none
        dung2_rgt_ns_door        "IM41" -1,-1,0 1,0,0 none
        dung3_lft_ew_door        "IM42" -1,-1,0 1,0,0 none
        dung3_lft_ns_door        "IM43" -1,-1,0 1,0,0 none
        dung3_mid_ew_door        "IM44" -1,-1,0 1,0,0 none
        dung3_mid_ns_door        "IM45" -1,-1,0 1,0,0 none
        dung3_rgt_ew_door        "IM46" -1,-1,0 1,0,0 none
        dung3_rgt_ns_door        "IM47" -1,-1,0 1,0,0 none
        dung0_ladderup           "IM48" -1,-1,0 1,0,0 none
        dung0_ladderup_side      "IM49" -1,-1,0 1,0,0 none
        dung1_ladderup           "IM50" -1,-1,0 1,0,0 none
        dung1_ladderup_side      "IM51" -1,-1,0 1,0,0 none
        dung2_ladderup           "IM52" -1,-1,0 1,0,0 none
        dung2_ladderup_side      "IM53" -1,-1,0 1,0,0 none
        dung3_ladderup           "IM54" -1,-1,0 1,0,0 none
        dung3_ladderup_side      "IM55" -1,-1,0 1,0,0 none
        dung0_ladderdown         "IM56" -1,-1,0 1,0,0 none
        dung0_ladderdown_side    "IM57" -1,-1,0 1,0,0 none
        dung1_ladderdown         "IM58" -1,-1,0 1,0,0 none
        dung1_ladderdown_side    "IM59" -1,-1,0 1,0,0 none
        dung2_ladderdown         "IM60" -1,-1,0 1,0,0 none
        dung2_ladderdown_side    "IM61" -1,-1,0 1,0,0 none
        dung3_ladderdown         "IM62" -1,-1,0 1,0,0 none
        dung3_ladderdown_side    "IM63" -1,-1,0 1,0,0 none
        dung0_ladderupdown       "IM64" -1,-1,0 1,0,0 none
        dung0_ladderupdown_side  "IM65" -1,-1,0 1,0,0 none
        dung1_ladderupdown       "IM66" -1,-1,0 1,0,0 none
        dung1_ladderupdown_side  "IM67" -1,-1,0 1,0,0 none
        dung2_ladderupdown       "IM68" -1,-1,0 1,0,0 none
        dung2_ladderupdown_side  "IM69" -1,-1,0 1,0,0 none
        dung3_ladderupdown       "IM70" -1,-1,0 1,0,0 none
        dung3_ladderupdown_side  "IM71" -1,-1,0 1,0,0 none
        dung1_xxx_ew             "IM72" -1,-1,0 1,0,0 none
        dung1_xxx_ns             "IM73" -1,-1,0 1,0,0 none
        dung2_xxx_ew             "IM74" -1,-1,0 1,0,0 none
        dung2_xxx_ns             "IM75" -1,-1,0 1,0,0 none
        dung3_xxx_ew             "IM76" -1,-1,0 1,0,0 none
        dung3_xxx_ns             "IM77" -1,-1,0 1,0,0 none
        dung0_hole               "IM78" -1,-1,0 1,0,0 none
        dung1_hole               "IM79" -1,-1,0 1,0,0 none
        dung2_hole               "IM80" -1,-1,0 1,0,0 none
        dung0_pit                "IM81" -1,-1,0 1,0,0 none
        dung1_pit                "IM82" -1,-1,0 1,0,0 none
        dung2_pit                "IM83" -1,-1,0 1,0,0 none
        ; the gate that rises in the story waits in the text rows, which
        ; the story clears before they are seen
        tree             "vn/tree.ega" 320,200,4 5,0,0 [ moongate 272,152,48,48 gate_pos 136,96,48,48 ]
        abacus           "vn/abacus.ega" 320,200,4 4,0,0 [
            whitebead 296,0,8,8  blackbead 306,0,8,8  bead_pos 40,40,12,12  card_pos 200,40,48,64
        ]
        title            "vn/title.ega" 320,200,4 4,0,0 none
        options_top      "vn/opttop.ega" 320,120,4 3,0,0 none
        options_btm      "vn/optbtm.ega" 320,80,4 3,0,0 none
        borders          "vn/borders.ega" 320,200,4 2,0,0 none
        portal           "vn/portal.ega" 320,200,4 4,0,0 none
        outside          "vn/outside.ega" 320,200,4 4,0,0 none
        inside           "vn/inside.ega" 320,200,4 4,0,0 none
        wagon            "vn/wagon.ega" 320,200,4 4,0,0 none
        gypsy            "vn/gypsy.ega" 320,200,4 4,0,0 none
        items            "vn/items.ega" 48,48,4 2,0,0 none
        key              "vn/key.ega" 320,200,4 4,0,0 none
        honesty          "vn/virtue0.ega" 320,200,4 4,0,5 none
        compassn         "vn/virtue1.ega" 320,200,4 4,0,5 none
        valor            "vn/virtue2.ega" 320,200,4 4,0,5 none
        justice          "vn/virtue3.ega" 320,200,4 4,0,5 none
        sacrific         "vn/virtue4.ega" 320,200,4 4,0,5 none
        honor            "vn/virtue5.ega" 320,200,4 4,0,5 none
        spirit           "vn/virtue6.ega" 320,200,4 4,0,5 none
        humility         "vn/virtue7.ega" 320,200,4 4,0,5 none
        truth            "vn/princ1.ega" 320,200,4 4,0,5 none
        love             "vn/princ2.ega" 320,200,4 4,0,5 none
        courage          "vn/princ4.ega" 320,200,4 4,0,5 none
        stoncrcl         "vn/stones.ega" 320,200,4 4,0,0 none
        cuovvtfb         "vn/finale.ega" 320,200,4 4,0,0 none
        rune1            "vn/rune1.ega" 320,200,4 3,0,0 none
        rune2            "vn/rune2.ega" 320,200,4 3,0,0 none
        rune3            "vn/rune3.ega" 320,200,4 3,0,0 none
        rune4            "vn/rune4.ega" 320,200,4 3,0,0 none
        rune5            "vn/rune5.ega" 320,200,4 3,0,0 none
        rune6            "vn/rune6.ega" 320,200,4 3,0,0 none
        rune7            "vn/rune7.ega" 320,200,4 3,0,0 none
        rune8            "vn/rune8.ega" 320,200,4 3,0,0 none
        honestycard      "vn/card0.ega" 48,64,4 3,0,0 none
        compassioncard   "vn/card1.ega" 48,64,4 3,0,0 none
        valorcard        "vn/card2.ega" 48,64,4 3,0,0 none
        justicecard      "vn/card3.ega" 48,64,4 3,0,0 none
        sacrificecard    "vn/card4.ega" 48,64,4 3,0,0 none
        honorcard        "vn/card5.ega" 48,64,4 3,0,0 none
        spiritualitycard "vn/card6.ega" 48,64,4 3,0,0 none
        humilitycard     "vn/card7.ega" 48,64,4 3,0,0 none
    ]

    ; 4: draw lists of the GUI: none yet, the game draws "borders" itself
    drawlists: []

    ; 5: tile animations: name, (first transform, chance), then the
    ; transforms, 20 bytes each
    ; the fields shimmer in shades of their own colours, half the time
    tileanims: [
        frames 0,25
        water_scroll 1,0
        poison_shimmer 2,50
        energy_shimmer 3,50
        fire_shimmer 4,50
        sleep_shimmer 5,50
        #{
            02000000 0000 0000 0000 0000 00000000 00000000
            01000000 0100 0000 0000 0000 00000000 00000000
            03000000 0000 0000 1000 1000 00A00000 80FF8000
            03000000 0000 0000 1000 1000 40C0C000 80FFFF00
            03000000 0000 0000 1000 1000 C0400000 FFFF6000
            03000000 0000 0000 1000 1000 A000A000 FF80FF00
        }
    ]

    ; 6: screen layouts: kind, name, word, (tile size), word, (origin, columns, rows)
    layouts: [
        gem "Standard" tiles 4,4 at 8,8,44,44
        dungeon_gem "Dungeon" tiles 8,8 at 64,64,8,8
    ]

    ; 7: maps: file or none, (id, type, border, width, height, levels),
    ; (chunk width, chunk height, flags, music), the values of the type, then
    ; labels, portals and moongates (a block or none each)
    maps: [
        ; the world: its labels, the portals to every town, castle,
        ; dungeon and shrine (the first is where the party rises again),
        ; and the moongates
        %world.map 0,0,0,256,256,1 32,32,1,1
        [
          balloon 230,150
          lockelake 200,60
          mandrake1 232,138
          mandrake2 140,90
          nightshade1 120,40
          nightshade2 60,200
          bell 100,100
          book 110,110
          candle 120,120
          horn 60,60
          wheel 70,210
          skull 160,240
          redstone 30,30
          orangestone 40,30
          yellowstone 50,30
          greenstone 60,30
          bluestone 70,30
          purplestone 80,30
          blackstone 90,30
          whitestone 100,30
          telescope 236,130
          mysticarmor 20,240
          mysticswords 30,240
          lasergun 40,240
          honestyrune 200,20
          compassionrune 205,20
          valorrune 210,20
          justicerune 215,20
          sacrificerune 220,20
          honorrune 225,20
          spiritualityrune 230,20
          humilityrune 235,20
        ]
        [
          none none 229,136,0,15,30,0 56,1,1,3 none
          none none 234,139,0,15,30,0 1,1,1,3 none
          none none 212,118,0,15,30,0 2,1,1,3 none
          none none 182,58,0,15,30,0 3,1,1,3 none
          none none 124,44,0,15,30,0 4,1,1,3 none
          none none 64,64,0,15,30,0 5,1,1,3 none
          none none 44,100,0,15,30,0 6,1,1,3 none
          none none 28,160,0,15,30,0 7,1,1,3 none
          none none 72,204,0,15,30,0 8,1,1,3 none
          none none 110,150,0,15,30,0 9,1,1,3 none
          none none 150,112,0,15,30,0 10,1,1,3 none
          none none 172,204,0,15,30,0 11,1,1,3 none
          none none 204,184,0,15,30,0 12,1,1,3 none
          none none 140,226,0,15,30,0 13,1,1,3 none
          none none 94,226,0,15,30,0 14,1,1,3 none
          none none 222,64,0,15,30,0 15,1,1,3 none
          none none 100,80,0,15,30,0 16,1,1,3 none
          none none 231,140,0,1,1,0 17,1,1,3 none
          none none 90,40,0,1,1,0 18,1,1,3 none
          none none 40,190,0,1,1,0 19,1,1,3 none
          none none 130,190,0,1,1,0 20,1,1,3 none
          none none 190,96,0,1,1,0 21,1,1,3 none
          none none 80,140,0,1,1,0 22,1,1,3 none
          none none 164,170,0,1,1,0 23,1,1,3 none
          none abyss 233,233,0,1,1,0 24,1,1,3 none
          none shrine 200,40,0,5,9,0 25,1,1,3 none
          none shrine 70,90,0,5,9,0 26,1,1,3 none
          none shrine 28,84,0,5,9,0 27,1,1,3 none
          none shrine 150,60,0,5,9,0 28,1,1,3 none
          none shrine 192,132,0,5,9,0 29,1,1,3 none
          none shrine 60,170,0,5,9,0 30,1,1,3 none
          none shrine 120,206,0,5,9,0 32,1,1,3 none
        ]
        [ 0,226,130 1,236,130 2,226,142 3,236,142 4,222,136 5,239,136 6,231,126 7,231,146 ]
        ; towns: three town plans shared by the played-game files, and
        ; Brambleford from the module's own map chunk
        %village.twn 1,1,1,32,32,1 0,0,1,3 "Alderwick" town %town1.tlk [ 1,1 3,2 7,3 ] none none none
        none 2,1,1,32,32,1 0,0,1,3 "Brambleford" town %town2.tlk [ 2,1 4,2 ] none none none
        %market.twn 3,1,1,32,32,1 0,0,1,3 "Cindermoor" town %town3.tlk [ 5,1 6,2 ] none none none
        %keep.twn 4,1,1,32,32,1 0,0,1,3 "Dunmere" town %town4.tlk [ 1,1 9,2 ] none none none
        %village.twn 5,1,1,32,32,1 0,0,1,3 "Eastwatch" town %town5.tlk [ 3,1 7,2 8,3 ] none none none
        %keep.twn 6,1,1,32,32,1 0,0,1,3 "Fallowmere" town %town6.tlk [ 6,1 ] none none none
        %market.twn 7,1,1,32,32,1 0,0,1,3 "Greyhaven" town %town7.tlk [ 1,1 2,2 3,3 ] none none none
        %keep.twn 8,1,1,32,32,1 0,0,1,3 "Hollowby" town %town8.tlk [ 4,1 7,2 ] none none none
        %village.twn 9,1,1,32,32,1 0,0,1,3 "Ironbridge" town %town9.tlk [ 5,1 8,2 ] none none none
        %keep.twn 10,1,1,32,32,1 0,0,1,3 "Juniper Vale" town %town10.tlk [ 3,1 ] none none none
        %market.twn 11,1,1,32,32,1 0,0,1,3 "Kestrel Point" town %town11.tlk [ 6,1 7,2 ] none none none
        %keep.twn 12,1,1,32,32,1 0,0,1,3 "Lanternfall" town %town12.tlk [ 4,1 7,2 ] none none none
        %village.twn 13,1,1,32,32,1 0,0,1,3 "Millbrook" town %town13.tlk [ 1,1 3,2 ] none none none
        %keep.twn 14,1,1,32,32,1 0,0,1,3 "Northmarch" town %town14.tlk [ 2,1 9,2 ] none none none
        %market.twn 15,1,1,32,32,1 0,0,1,3 "Oakhurst" town %town15.tlk [ 5,1 6,2 ] none none none
        %keep.twn 16,1,1,32,32,1 0,0,1,3 "Pinecrest" town %town16.tlk [ 0,1 7,2 ] none none none
        ; dungeons.  Leaving an altar room, behind the doors at x 1, 3 and
        ; 6 of level 7, the party steps on from its door the way it left;
        ; where a wall stands that way, a portal puts it first one step
        ; short of a floor cell beside the door.
        %dng1.dng 17,4,0,8,8,8 0,0,4,6 "Deepmire" 16 none [
          none none 1,1,7,3,1,7 17,64,0,3 none
          none none 1,1,7,1,3,7 17,8,0,3 none
          none none 3,1,7,4,2,7 17,8,0,3 none
          none none 3,1,7,4,1,7 17,32,0,3 none
          none none 6,1,7,6,3,7 17,8,0,3 none
          none none 6,1,7,4,1,7 17,16,0,3 none
        ] none
        %dng1.dng 18,4,0,8,8,8 0,0,4,6 "Coldhollow" 16 none [
          none none 1,1,7,3,1,7 18,64,0,3 none
          none none 1,1,7,1,3,7 18,8,0,3 none
          none none 3,1,7,4,2,7 18,8,0,3 none
          none none 3,1,7,4,1,7 18,32,0,3 none
          none none 6,1,7,6,3,7 18,8,0,3 none
          none none 6,1,7,4,1,7 18,16,0,3 none
        ] none
        %dng1.dng 19,4,0,8,8,8 0,0,4,6 "Ashpit" 16 none [
          none none 1,1,7,3,1,7 19,64,0,3 none
          none none 1,1,7,1,3,7 19,8,0,3 none
          none none 3,1,7,4,2,7 19,8,0,3 none
          none none 3,1,7,4,1,7 19,32,0,3 none
          none none 6,1,7,6,3,7 19,8,0,3 none
          none none 6,1,7,4,1,7 19,16,0,3 none
        ] none
        %dng2.dng 20,4,0,8,8,8 0,0,4,6 "Gloomreach" 3 none none none
        %dng2.dng 21,4,0,8,8,8 0,0,4,6 "Mirefall" 3 none none none
        %dng2.dng 22,4,0,8,8,8 0,0,4,6 "Stonewake" 3 none none none
        %dng2.dng 23,4,0,8,8,8 0,0,4,6 "Blackvault" 3 none none none
        %abyss.dng 24,4,0,8,8,8 0,0,4,6 "The Abyss" 2 none none none
        ; shrines, one a virtue
        %shrine.shr 25,2,1,11,11,1 0,0,3,9 vera 0 none none none
        %shrine.shr 26,2,1,11,11,1 0,0,3,9 mira 1 none none none
        %shrine.shr 27,2,1,11,11,1 0,0,3,9 tolu 2 none none none
        %shrine.shr 28,2,1,11,11,1 0,0,3,9 kesh 3 none none none
        %shrine.shr 29,2,1,11,11,1 0,0,3,9 anor 4 none none none
        %shrine.shr 30,2,1,11,11,1 0,0,3,9 ulum 5 none none none
        %shrine.shr 31,2,1,11,11,1 0,0,3,9 sido 6 none none none
        %shrine.shr 32,2,1,11,11,1 0,0,3,9 pelo 7 none none none
        ; battlefields and camps: the open field, the bridge, the scrub, the
        ; wood, the hills and the marsh, the dungeon floor, the sea with the
        ; decks, the landing and the shores, and the dungeon camp from the
        ; module's own map chunk
        %grass.cmb 33,3,1,11,11,1 0,0,2,7 none none none
        %bridge.cmb 34,3,1,11,11,1 0,0,2,7 none none none
        %brush.cmb 35,3,1,11,11,1 0,0,2,7 none none none
        %grass.cmb 36,3,1,11,11,1 0,0,2,7 none none none
        %dungeon.cmb 37,3,1,11,11,1 0,0,2,7 none none none
        %dungeon.cmb 38,3,1,11,11,1 0,0,2,7 none none none
        %dungeon.cmb 39,3,1,11,11,1 0,0,2,7 none none none
        %dungeon.cmb 40,3,1,11,11,1 0,0,2,7 none none none
        %dungeon.cmb 41,3,1,11,11,1 0,0,2,7 none none none
        %dungeon.cmb 42,3,1,11,11,1 0,0,2,7 none none none
        %dungeon.cmb 43,3,1,11,11,1 0,0,2,7 none none none
        %grass.cmb 44,3,1,11,11,1 0,0,2,7 none none none
        %forest.cmb 45,3,1,11,11,1 0,0,2,7 none none none
        %grass.cmb 46,3,1,11,11,1 0,0,2,7 none none none
        %hills.cmb 47,3,1,11,11,1 0,0,2,7 none none none
        %grass.cmb 48,3,1,11,11,1 0,0,2,7 none none none
        %swamp.cmb 49,3,1,11,11,1 0,0,2,7 none none none
        %sea.cmb 50,3,1,11,11,1 0,0,2,7 none none none
        %deck.cmb 51,3,1,11,11,1 0,0,2,7 none none none
        %landing.cmb 52,3,1,11,11,1 0,0,2,7 none none none
        %shore.cmb 53,3,1,11,11,1 0,0,2,7 none none none
        %beach.cmb 54,3,1,11,11,1 0,0,2,7 none none none
        none 55,3,1,11,11,1 0,0,2,7 none none none
        ; the castle where the party rises again
        %castle.twn 56,1,1,32,32,1 0,0,1,4 "Castle Meridian" castle "castle" [ 10,1 11,2 ] none none none
    ]

    ; 8: tile rules, defined above
    tilerules: tile-rules

    ; 9: tile set: name, rule, picture, animation, directions,
    ; (frames, opacity, flags: 2 the land found nearby shows under it, as
    ; under the fields, which a spell may take away); ids count from 0
    tileset: [
        deep_water           deep     none water_scroll  none  1,0,0
        water                deep     none water_scroll  none  1,0,0
        shallows             shallow  none water_scroll  none  1,0,0
        swamp                swamp    none none          none  1,0,0
        grass                land     none none          none  1,0,0
        brush                brush    none none          none  1,0,0
        forest               forest   none none          none  1,1,0
        hills                hills    none none          none  1,0,0
        mountains            rock     none none          none  1,1,0
        dungeon              land     none none          none  1,0,0
        town                 land     none none          none  1,0,0
        castle               land     none none          none  1,0,0
        city                 land     none none          none  1,0,0
        lcb_entrance         land     none none          none  1,0,0
        lava                 lava     none none          none  1,0,0
        shrine               land     none none          none  1,0,0
        ship                 ship     none none          wnes  4,0,0
        horse                horse    none none          we    2,0,0
        brick_floor          land     none none          none  1,0,0
        bridge               land     none none          none  1,0,0
        balloon              balloon  none none          none  1,0,0
        bridge_n             land     none none          none  1,0,0
        bridge_s             land     none none          none  1,0,0
        chest                chest    none none          none  1,0,0
        door                 door     none none          none  1,1,0
        locked_door          locked   none none          none  1,1,0
        brick_wall           rock     none none          none  1,1,0
        avatar               default  none none          none  1,0,0
        mage                 being    none none          none  1,0,0
        bard                 being    none none          none  1,0,0
        fighter              being    none none          none  1,0,0
        druid                being    none none          none  1,0,0
        tinker               being    none none          none  1,0,0
        paladin              being    none none          none  1,0,0
        ranger               being    none none          none  1,0,0
        shepherd             being    none none          none  1,0,0
        villager             being    none none          none  1,0,0
        beggar               being    none none          none  1,0,0
        guard                being    none none          none  1,0,0
        merchant             being    none none          none  1,0,0
        jester               being    none none          none  1,0,0
        child                being    none none          none  1,0,0
        monk                 being    none none          none  1,0,0
        warden               being    none none          none  1,0,0
        corpse               default  none none          none  1,0,0
        hit_flash            default  none none          none  1,0,0
        miss_flash           default  none none          none  1,0,0
        magic_flash          default  none none          none  1,0,0
        wisp                 default  none none          none  1,0,0
        poison_field         poison   none poison_shimmer none  1,0,2
        energy_field         energy   none energy_shimmer none  1,0,2
        fire_field           fire     none fire_shimmer none  1,0,2
        sleep_field          sleepf   none sleep_shimmer none  1,0,2
        up_ladder            default  none none          none  1,0,0
        down_ladder          default  none none          none  1,0,0
        up_down_ladder       default  none none          none  1,0,0
        counter              counter  none none          none  1,0,0
        dungeon_floor        land     none none          none  1,0,0
        sign                 rock     none none          none  1,0,0
        moongate_opening     default  none none          none  1,0,0
        moongate             default  none none          none  4,0,0
        pirate_ship          being    none none          wnes  4,0,0
        sea_serpent          being    none none          none  1,0,0
        kraken               being    none none          none  1,0,0
        sea_dragon           being    none none          none  1,0,0
        sea_eel              being    none none          none  1,0,0
        whirlpool            being    none none          none  1,0,0
        twister              being    none none          none  1,0,0
        rat                  being    none none          none  1,0,0
        bat                  being    none none          none  1,0,0
        spider               being    none none          none  1,0,0
        ghost                being    none none          none  1,0,0
        slime                being    none none          none  1,0,0
        troll                being    none none          none  1,0,0
        gremlin              being    none none          none  1,0,0
        mimic                being    none none          none  1,0,0
        reaper               being    none none          none  1,0,0
        insect               being    none none          none  1,0,0
        gazer                being    none none          none  1,0,0
        phantom              being    none none          none  1,0,0
        orc                  being    none none          none  1,0,0
        goblin               being    none none          none  1,0,0
        wolf                 being    none none          none  1,0,0
        bear                 being    none none          none  1,0,0
        viper                being    none none          none  1,0,0
        skeleton             being    none none          none  1,0,0
        zombie               being    none none          none  1,0,0
        lich                 being    none none          none  1,0,0
        ogre                 being    none none          none  1,0,0
        giant                being    none none          none  1,0,0
        hydra                being    none none          none  1,0,0
        wyvern               being    none none          none  1,0,0
        drake                being    none none          none  1,0,0
        manticore            being    none none          none  1,0,0
        golem                being    none none          none  1,0,0
        dragon               being    none none          none  1,0,0
        wizard               being    none none          none  1,0,0
        lord                 being    none none          none  1,0,0
        ceiling_hole         default  none none          none  1,0,0
        floor_hole           default  none none          none  1,0,0
        magic_orb            default  none none          none  1,0,0
        fountain             default  none none          none  1,0,0
        dungeon_altar        default  none none          none  1,0,0
        dungeon_door         default  none none          none  1,0,0
        dungeon_room         default  none none          none  1,0,0
        secret_door          default  none none          none  1,0,0
        unimpl_ceiling_hole  default  none none          none  1,0,0
        unimpl_floor_hole    default  none none          none  1,0,0
        black                rock     none none          none  1,1,0
    ]

    ; 10: the played game's tile bytes from 0, each word taking as many
    ; bytes as the count before it
    saveids: [
        deep_water water shallows swamp grass brush forest hills mountains dungeon town castle
        city lcb_entrance lava shrine 4 ship 2 horse brick_floor bridge balloon bridge_n bridge_s
        chest door locked_door brick_wall avatar mage bard fighter druid tinker paladin ranger
        shepherd villager beggar guard merchant jester child monk warden corpse hit_flash
        miss_flash magic_flash wisp poison_field energy_field fire_field sleep_field up_ladder
        down_ladder up_down_ladder counter dungeon_floor sign moongate_opening 4 moongate
        4 pirate_ship sea_serpent kraken sea_dragon sea_eel whirlpool twister rat bat spider
        ghost slime troll gremlin mimic reaper insect gazer phantom orc goblin wolf bear viper
        skeleton zombie lich ogre giant hydra wyvern drake manticore golem dragon wizard lord
        ceiling_hole floor_hole magic_orb fountain dungeon_altar dungeon_door dungeon_room
        secret_door unimpl_ceiling_hole unimpl_floor_hole
    ]

    ; 11: voice parts: the (duration, start) pairs of the spoken lines of
    ; each dialogue stream, which the build writes (content/audio,
    ; tools/mkvoice) into the folder where it builds the module; tools that
    ; read this source elsewhere, for other positions, find none
    voiceparts: either exists? %voiceparts.zep [load %voiceparts.zep] [[]]

    unused: none

    ; 13: the vendors' script; it only defines, nothing may run at load
    vendors: [
        talk-to: func ['goods town] [
            switch goods [
                weapons [
                    >> "^/A dagger for 5 gold? "
                    if equal? input-choice "yn" 'y' [
                        pay 5 1 [ add-items 'dagger 1 >> "^/Keep it sharp.^/" ] [ >> "^/Come back with gold.^/" ]
                    ]
                ]
                armor [
                    >> "^/Leather for 20 gold? "
                    if equal? input-choice "yn" 'y' [
                        pay 20 1 [ add-items 'leather 1 ] [ >> "^/Come back with gold.^/" ]
                    ]
                ]
                food [
                    >> "^/How many rations? "
                    n: input-number 2
                    if n [ pay 2 n [ add-items 'food n ] [ >> "^/Too poor!^/" ] ]
                ]
                tavern [ >> "^/The ale is warm and the talk is idle.^/" ]
                reagents [
                    >> "^/Ginseng for 3 gold? "
                    if equal? input-choice "yn" 'y' [
                        pay 3 1 [ add-items 'ginseng 1 ] [ >> "^/Come back with gold.^/" ]
                    ]
                ]
                healer [
                    >> "^/Who needs healing? "
                    p: input-player
                    if p [
                        either pc-needs? p 'heal [
                            pay 10 1 [ pc-heal/magic p 'heal ] [ >> "^/No gold!^/" ]
                        ] [ >> "^/Thou art well.^/" ]
                    ]
                ]
                inn [
                    >> "^/A room is 20 gold. Stay? "
                    either equal? input-choice "yn" 'y' [
                        pay 20 1 [ >> "^/Sleep well.^/" inn-sleep ] [ >> "^/Thou hast not the gold!^/" ]
                    ] [ >> "^/Fare thee well.^/" ]
                ]
                guild [ >> "^/The guild sells nothing today.^/" ]
                stable [
                    >> "^/A horse for 50 gold? "
                    if equal? input-choice "yn" 'y' [ pay 50 1 [ add-item 'horse ] [ >> "^/No gold!^/" ] ]
                ]
            ]
        ]
    ]

    ; 14: the 16 EGA colours, RGBA
    egapalette: #{
        000000FF 0000AAFF 00AA00FF 00AAAAFF AA0000FF AA00AAFF AA5500FF AAAAAAFF
        555555FF 5555FFFF 55FF55FF 55FFFFFF FF5555FF FF55FFFF FFFF55FF FFFFFFFF
    }
]
