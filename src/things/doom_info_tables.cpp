#include "things/doom_info_tables.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>

#include "text/ascii_words.h"

namespace morvane {
namespace {

// Doom's actor classes as ZDoom and UMAPINFO name them, in the order of the
// engines' thing table, each with its thing number (doomednum) from that table, or -1
// for a class no map can place (projectiles, effects). The numbers are those
// of chocolate-doom's src/doom/info.c, then of PrBoom+'s prboom2/src/info.c
// for the eight classes Boom, MBF and PrBoom+ added.
constexpr DoomActorClass kActorClasses[] = {
    {"DoomPlayer", -1},               // MT_PLAYER
    {"ZombieMan", 3004},              // MT_POSSESSED
    {"ShotgunGuy", 9},                // MT_SHOTGUY
    {"Archvile", 64},                 // MT_VILE
    {"ArchvileFire", -1},             // MT_FIRE
    {"Revenant", 66},                 // MT_UNDEAD
    {"RevenantTracer", -1},           // MT_TRACER
    {"RevenantTracerSmoke", -1},      // MT_SMOKE
    {"Fatso", 67},                    // MT_FATSO
    {"FatShot", -1},                  // MT_FATSHOT
    {"ChaingunGuy", 65},              // MT_CHAINGUY
    {"DoomImp", 3001},                // MT_TROOP
    {"Demon", 3002},                  // MT_SERGEANT
    {"Spectre", 58},                  // MT_SHADOWS
    {"Cacodemon", 3005},              // MT_HEAD
    {"BaronOfHell", 3003},            // MT_BRUISER
    {"BaronBall", -1},                // MT_BRUISERSHOT
    {"HellKnight", 69},               // MT_KNIGHT
    {"LostSoul", 3006},               // MT_SKULL
    {"SpiderMastermind", 7},          // MT_SPIDER
    {"Arachnotron", 68},              // MT_BABY
    {"Cyberdemon", 16},               // MT_CYBORG
    {"PainElemental", 71},            // MT_PAIN
    {"WolfensteinSS", 84},            // MT_WOLFSS
    {"CommanderKeen", 72},            // MT_KEEN
    {"BossBrain", 88},                // MT_BOSSBRAIN
    {"BossEye", 89},                  // MT_BOSSSPIT
    {"BossTarget", 87},               // MT_BOSSTARGET
    {"SpawnShot", -1},                // MT_SPAWNSHOT
    {"SpawnFire", -1},                // MT_SPAWNFIRE
    {"ExplosiveBarrel", 2035},        // MT_BARREL
    {"DoomImpBall", -1},              // MT_TROOPSHOT
    {"CacodemonBall", -1},            // MT_HEADSHOT
    {"Rocket", -1},                   // MT_ROCKET
    {"PlasmaBall", -1},               // MT_PLASMA
    {"BFGBall", -1},                  // MT_BFG
    {"ArachnotronPlasma", -1},        // MT_ARACHPLAZ
    {"BulletPuff", -1},               // MT_PUFF
    {"Blood", -1},                    // MT_BLOOD
    {"TeleportFog", -1},              // MT_TFOG
    {"ItemFog", -1},                  // MT_IFOG
    {"TeleportDest", 14},             // MT_TELEPORTMAN
    {"BFGExtra", -1},                 // MT_EXTRABFG
    {"GreenArmor", 2018},             // MT_MISC0
    {"BlueArmor", 2019},              // MT_MISC1
    {"HealthBonus", 2014},            // MT_MISC2
    {"ArmorBonus", 2015},             // MT_MISC3
    {"BlueCard", 5},                  // MT_MISC4
    {"RedCard", 13},                  // MT_MISC5
    {"YellowCard", 6},                // MT_MISC6
    {"YellowSkull", 39},              // MT_MISC7
    {"RedSkull", 38},                 // MT_MISC8
    {"BlueSkull", 40},                // MT_MISC9
    {"Stimpack", 2011},               // MT_MISC10
    {"Medikit", 2012},                // MT_MISC11
    {"Soulsphere", 2013},             // MT_MISC12
    {"InvulnerabilitySphere", 2022},  // MT_INV
    {"Berserk", 2023},                // MT_MISC13
    {"BlurSphere", 2024},             // MT_INS
    {"RadSuit", 2025},                // MT_MISC14
    {"Allmap", 2026},                 // MT_MISC15
    {"Infrared", 2045},               // MT_MISC16
    {"Megasphere", 83},               // MT_MEGA
    {"Clip", 2007},                   // MT_CLIP
    {"ClipBox", 2048},                // MT_MISC17
    {"RocketAmmo", 2010},             // MT_MISC18
    {"RocketBox", 2046},              // MT_MISC19
    {"Cell", 2047},                   // MT_MISC20
    {"CellPack", 17},                 // MT_MISC21
    {"Shell", 2008},                  // MT_MISC22
    {"ShellBox", 2049},               // MT_MISC23
    {"Backpack", 8},                  // MT_MISC24
    {"BFG9000", 2006},                // MT_MISC25
    {"Chaingun", 2002},               // MT_CHAINGUN
    {"Chainsaw", 2005},               // MT_MISC26
    {"RocketLauncher", 2003},         // MT_MISC27
    {"PlasmaRifle", 2004},            // MT_MISC28
    {"Shotgun", 2001},                // MT_SHOTGUN
    {"SuperShotgun", 82},             // MT_SUPERSHOTGUN
    {"TechLamp", 85},                 // MT_MISC29
    {"TechLamp2", 86},                // MT_MISC30
    {"Column", 2028},                 // MT_MISC31
    {"TallGreenColumn", 30},          // MT_MISC32
    {"ShortGreenColumn", 31},         // MT_MISC33
    {"TallRedColumn", 32},            // MT_MISC34
    {"ShortRedColumn", 33},           // MT_MISC35
    {"SkullColumn", 37},              // MT_MISC36
    {"HeartColumn", 36},              // MT_MISC37
    {"EvilEye", 41},                  // MT_MISC38
    {"FloatingSkull", 42},            // MT_MISC39
    {"TorchTree", 43},                // MT_MISC40
    {"BlueTorch", 44},                // MT_MISC41
    {"GreenTorch", 45},               // MT_MISC42
    {"RedTorch", 46},                 // MT_MISC43
    {"ShortBlueTorch", 55},           // MT_MISC44
    {"ShortGreenTorch", 56},          // MT_MISC45
    {"ShortRedTorch", 57},            // MT_MISC46
    {"Stalagtite", 47},               // MT_MISC47
    {"TechPillar", 48},               // MT_MISC48
    {"CandleStick", 34},              // MT_MISC49
    {"Candelabra", 35},               // MT_MISC50
    {"BloodyTwitch", 49},             // MT_MISC51
    {"Meat2", 50},                    // MT_MISC52
    {"Meat3", 51},                    // MT_MISC53
    {"Meat4", 52},                    // MT_MISC54
    {"Meat5", 53},                    // MT_MISC55
    {"NonsolidMeat2", 59},            // MT_MISC56
    {"NonsolidMeat4", 60},            // MT_MISC57
    {"NonsolidMeat3", 61},            // MT_MISC58
    {"NonsolidMeat5", 62},            // MT_MISC59
    {"NonsolidTwitch", 63},           // MT_MISC60
    {"DeadCacodemon", 22},            // MT_MISC61
    {"DeadMarine", 15},               // MT_MISC62
    {"DeadZombieMan", 18},            // MT_MISC63
    {"DeadDemon", 21},                // MT_MISC64
    {"DeadLostSoul", 23},             // MT_MISC65
    {"DeadDoomImp", 20},              // MT_MISC66
    {"DeadShotgunGuy", 19},           // MT_MISC67
    {"GibbedMarine", 10},             // MT_MISC68
    {"GibbedMarineExtra", 12},        // MT_MISC69
    {"HeadsOnAStick", 28},            // MT_MISC70
    {"Gibs", 24},                     // MT_MISC71
    {"HeadOnAStick", 27},             // MT_MISC72
    {"HeadCandles", 29},              // MT_MISC73
    {"DeadStick", 25},                // MT_MISC74
    {"LiveStick", 26},                // MT_MISC75
    {"BigTree", 54},                  // MT_MISC76
    {"BurningBarrel", 70},            // MT_MISC77
    {"HangNoGuts", 73},               // MT_MISC78
    {"HangBNoBrain", 74},             // MT_MISC79
    {"HangTLookingDown", 75},         // MT_MISC80
    {"HangTSkull", 76},               // MT_MISC81
    {"HangTLookingUp", 77},           // MT_MISC82
    {"HangTNoBrain", 78},             // MT_MISC83
    {"ColonGibs", 79},                // MT_MISC84
    {"SmallBloodPool", 80},           // MT_MISC85
    {"BrainStem", 81},                // MT_MISC86
    {"PointPusher", 5001},            // MT_PUSH
    {"PointPuller", 5002},            // MT_PULL
    {"MBFHelperDog", 888},            // MT_DOGS
    {"PlasmaBall1", -1},              // MT_PLASMA1
    {"PlasmaBall2", -1},              // MT_PLASMA2
    {"EvilSceptre", 2016},            // MT_SCEPTRE
    {"UnholyBible", 2017},            // MT_BIBLE
    {"MusicChanger", 14164},          // MT_MUSICSOURCE
};

// Numbered classes of the DEHACKED extension, Deh_Actor_145 to Deh_Actor_249:
// without a DEHACKED lump they have no thing number.
constexpr std::string_view kDehActorPrefix = "Deh_Actor_";
constexpr int kFirstDehActor = 145;
constexpr int kLastDehActor = 249;

// PrBoom+ spells MT_MISC47 "Slalagtite"; files written for it still load.
constexpr DoomActorClass kOldSpelling = {"Slalagtite", 47};

constexpr bool ClassTableIsSound() {
  // The original 137 classes, then the eight added.
  if (std::size(kActorClasses) != kDoomThingCount + 8) return false;
  for (const DoomActorClass& actor : kActorClasses) {
    if (actor.doomednum < -1 || actor.doomednum > 0xFFFF) return false;
  }
  return kActorClasses[8].doomednum == 67 && kActorClasses[20].doomednum == 68 &&
         kActorClasses[15].doomednum == 3003 && kActorClasses[19].doomednum == 7 &&
         kActorClasses[21].doomednum == 16 && kActorClasses[24].doomednum == 72;
}
static_assert(ClassTableIsSound());

// Each state's successor (states[N].nextstate), and each thing's spawn, see,
// pain, melee, missile, death, xdeath and raise states, in mobjinfo[]'s
// order, from chocolate-doom's src/doom/info.c. State 0 (S_NULL) is no state:
// a thing that enters it is removed.
constexpr std::uint16_t kNextState[] = {
    0,   0,   2,   3,   4,   6,   7,   8,   9,   2,   10,  11,  12,  14,  15,  16,  10,  1,   18,
    19,  20,  22,  23,  24,  25,  26,  27,  28,  29,  18,  31,  1,   32,  33,  34,  36,  37,  38,
    39,  40,  41,  42,  43,  44,  32,  46,  33,  48,  1,   49,  50,  51,  53,  54,  49,  1,   1,
    57,  58,  59,  61,  62,  57,  64,  65,  66,  1,   68,  67,  69,  70,  72,  73,  67,  74,  75,
    76,  78,  74,  1,   1,   81,  82,  83,  85,  86,  87,  81,  89,  1,   91,  92,  0,   94,  95,
    96,  0,   98,  97,  100, 101, 0,   103, 102, 105, 106, 0,   108, 107, 110, 111, 112, 113, 0,
    114, 116, 115, 118, 119, 120, 121, 122, 0,   124, 125, 126, 0,   128, 129, 0,   131, 132, 133,
    134, 135, 136, 137, 138, 139, 140, 141, 0,   143, 144, 145, 146, 147, 148, 0,   0,   151, 152,
    153, 150, 149, 154, 157, 149, 159, 160, 161, 162, 163, 164, 0,   166, 167, 168, 169, 170, 171,
    172, 173, 0,   175, 174, 177, 178, 179, 180, 181, 182, 183, 176, 185, 186, 176, 188, 176, 190,
    191, 192, 193, 0,   195, 196, 197, 198, 199, 200, 201, 202, 0,   204, 205, 206, 176, 208, 207,
    210, 211, 212, 213, 214, 215, 216, 209, 218, 219, 209, 221, 209, 223, 224, 225, 226, 0,   228,
    229, 230, 231, 232, 233, 234, 235, 0,   237, 238, 239, 240, 209, 242, 241, 244, 245, 246, 247,
    248, 249, 250, 251, 252, 253, 254, 243, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 243,
    267, 268, 243, 270, 243, 272, 273, 274, 275, 276, 277, 278, 279, 280, 0,   282, 283, 284, 285,
    286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 303, 304,
    305, 306, 307, 308, 309, 310, 0,   312, 313, 314, 315, 0,   317, 316, 319, 320, 0,   322, 321,
    324, 325, 326, 327, 328, 329, 330, 331, 332, 333, 334, 323, 336, 337, 338, 323, 340, 341, 342,
    323, 344, 323, 346, 347, 348, 349, 350, 0,   352, 353, 354, 355, 356, 323, 358, 357, 360, 361,
    0,   363, 362, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 364, 377, 378, 379, 380,
    381, 382, 383, 384, 385, 364, 387, 364, 389, 390, 391, 392, 393, 394, 395, 396, 397, 0,   399,
    400, 401, 402, 403, 404, 405, 364, 407, 406, 409, 410, 411, 412, 413, 414, 415, 408, 417, 418,
    419, 417, 421, 408, 423, 424, 425, 426, 427, 428, 0,   430, 431, 432, 433, 434, 0,   436, 437,
    438, 439, 440, 441, 408, 443, 442, 445, 446, 447, 448, 449, 450, 451, 444, 453, 454, 444, 456,
    444, 458, 459, 460, 461, 0,   463, 464, 465, 466, 467, 468, 469, 0,   471, 472, 473, 474, 444,
    476, 475, 478, 479, 480, 481, 482, 483, 484, 477, 486, 487, 477, 489, 477, 491, 492, 493, 494,
    495, 0,   497, 498, 499, 500, 501, 477, 502, 503, 505, 506, 503, 508, 509, 503, 511, 512, 513,
    514, 515, 0,   517, 518, 519, 520, 521, 503, 523, 522, 525, 526, 0,   528, 527, 530, 531, 532,
    533, 534, 535, 536, 529, 538, 539, 529, 541, 529, 543, 544, 545, 546, 547, 548, 0,   550, 551,
    552, 553, 554, 555, 529, 557, 556, 559, 560, 561, 562, 563, 564, 565, 558, 567, 568, 558, 570,
    558, 572, 573, 574, 575, 576, 577, 0,   579, 580, 581, 582, 583, 584, 558, 586, 585, 588, 587,
    590, 591, 592, 591, 594, 587, 596, 597, 598, 599, 600, 0,   602, 601, 604, 605, 606, 607, 608,
    609, 610, 611, 612, 613, 614, 603, 616, 617, 618, 616, 620, 603, 622, 623, 624, 625, 626, 627,
    628, 629, 630, 631, 0,   633, 632, 635, 636, 637, 638, 639, 640, 641, 642, 643, 644, 645, 646,
    635, 648, 649, 650, 648, 652, 635, 654, 655, 656, 657, 658, 659, 0,   661, 662, 663, 664, 665,
    666, 635, 668, 667, 670, 671, 672, 673, 0,   675, 674, 677, 678, 679, 680, 681, 682, 683, 676,
    685, 686, 687, 688, 689, 676, 676, 692, 693, 694, 695, 696, 697, 698, 699, 700, 0,   701, 703,
    704, 705, 706, 707, 702, 709, 710, 711, 702, 713, 702, 715, 716, 717, 718, 719, 0,   721, 722,
    723, 724, 725, 702, 727, 726, 729, 730, 731, 732, 733, 734, 735, 728, 737, 738, 739, 740, 741,
    737, 743, 728, 745, 746, 747, 748, 0,   750, 751, 752, 753, 754, 755, 756, 757, 0,   759, 760,
    761, 762, 728, 763, 765, 766, 767, 768, 769, 770, 771, 772, 773, 774, 775, 0,   777, 763, 0,
    778, 781, 782, 783, 0,   784, 786, 786, 788, 789, 790, 787, 792, 793, 794, 795, 796, 797, 798,
    0,   800, 801, 0,   803, 802, 805, 804, 807, 806, 809, 810, 811, 812, 0,   814, 815, 813, 817,
    818, 819, 820, 821, 816, 823, 824, 825, 826, 827, 822, 829, 828, 831, 830, 833, 832, 835, 834,
    837, 836, 839, 838, 0,   0,   843, 844, 845, 846, 847, 842, 849, 850, 851, 848, 0,   854, 855,
    856, 853, 858, 859, 860, 857, 0,   863, 864, 865, 866, 867, 862, 869, 868, 0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   889, 890, 891, 888, 0,
    0,   0,   0,   0,   898, 897, 0,   901, 900, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   918, 919, 920, 917, 922, 923, 921, 925, 924, 927, 928, 929, 926, 931,
    932, 933, 930, 935, 936, 937, 934, 939, 940, 941, 938, 943, 944, 945, 942, 947, 948, 949, 946,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   960, 961, 962, 959, 964, 965, 966, 963,
};

constexpr std::array<std::uint16_t, 8> kThingStates[] = {
    {{149, 150, 156, 0, 154, 158, 165, 0}},      // MT_PLAYER
    {{174, 176, 187, 0, 184, 189, 194, 203}},    // MT_POSSESSED
    {{207, 209, 220, 0, 217, 222, 227, 236}},    // MT_SHOTGUY
    {{241, 243, 269, 0, 255, 271, 0, 0}},        // MT_VILE
    {{281, 0, 0, 0, 0, 0, 0, 0}},                // MT_FIRE
    {{321, 323, 343, 335, 339, 345, 0, 351}},    // MT_UNDEAD
    {{316, 0, 0, 0, 0, 318, 0, 0}},              // MT_TRACER
    {{311, 0, 0, 0, 0, 0, 0, 0}},                // MT_SMOKE
    {{362, 364, 386, 0, 376, 388, 0, 398}},      // MT_FATSO
    {{357, 0, 0, 0, 0, 359, 0, 0}},              // MT_FATSHOT
    {{406, 408, 420, 0, 416, 422, 429, 435}},    // MT_CHAINGUY
    {{442, 444, 455, 452, 452, 457, 462, 470}},  // MT_TROOP
    {{475, 477, 488, 485, 0, 490, 0, 496}},      // MT_SERGEANT
    {{475, 477, 488, 485, 0, 490, 0, 496}},      // MT_SHADOWS
    {{502, 503, 507, 0, 504, 510, 0, 516}},      // MT_HEAD
    {{527, 529, 540, 537, 537, 542, 0, 549}},    // MT_BRUISER
    {{522, 0, 0, 0, 0, 524, 0, 0}},              // MT_BRUISERSHOT
    {{556, 558, 569, 566, 566, 571, 0, 578}},    // MT_KNIGHT
    {{585, 587, 593, 0, 589, 595, 0, 0}},        // MT_SKULL
    {{601, 603, 619, 0, 615, 621, 0, 0}},        // MT_SPIDER
    {{632, 634, 651, 0, 647, 653, 0, 660}},      // MT_BABY
    {{674, 676, 690, 0, 684, 691, 0, 0}},        // MT_CYBORG
    {{701, 702, 712, 0, 708, 714, 0, 720}},      // MT_PAIN
    {{726, 728, 742, 0, 736, 744, 749, 758}},    // MT_WOLFSS
    {{763, 0, 776, 0, 0, 764, 0, 0}},            // MT_KEEN
    {{778, 0, 779, 0, 0, 780, 0, 0}},            // MT_BOSSBRAIN
    {{784, 785, 0, 0, 0, 0, 0, 0}},              // MT_BOSSSPIT
    {{0, 0, 0, 0, 0, 0, 0, 0}},                  // MT_BOSSTARGET
    {{787, 0, 0, 0, 0, 0, 0, 0}},                // MT_SPAWNSHOT
    {{791, 0, 0, 0, 0, 0, 0, 0}},                // MT_SPAWNFIRE
    {{806, 0, 0, 0, 0, 808, 0, 0}},              // MT_BARREL
    {{97, 0, 0, 0, 0, 99, 0, 0}},                // MT_TROOPSHOT
    {{102, 0, 0, 0, 0, 104, 0, 0}},              // MT_HEADSHOT
    {{114, 0, 0, 0, 0, 127, 0, 0}},              // MT_ROCKET
    {{107, 0, 0, 0, 0, 109, 0, 0}},              // MT_PLASMA
    {{115, 0, 0, 0, 0, 117, 0, 0}},              // MT_BFG
    {{667, 0, 0, 0, 0, 669, 0, 0}},              // MT_ARACHPLAZ
    {{93, 0, 0, 0, 0, 0, 0, 0}},                 // MT_PUFF
    {{90, 0, 0, 0, 0, 0, 0, 0}},                 // MT_BLOOD
    {{130, 0, 0, 0, 0, 0, 0, 0}},                // MT_TFOG
    {{142, 0, 0, 0, 0, 0, 0, 0}},                // MT_IFOG
    {{0, 0, 0, 0, 0, 0, 0, 0}},                  // MT_TELEPORTMAN
    {{123, 0, 0, 0, 0, 0, 0, 0}},                // MT_EXTRABFG
    {{802, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC0
    {{804, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC1
    {{816, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC2
    {{822, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC3
    {{828, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC4
    {{830, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC5
    {{832, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC6
    {{838, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC7
    {{836, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC8
    {{834, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC9
    {{840, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC10
    {{841, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC11
    {{842, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC12
    {{848, 0, 0, 0, 0, 0, 0, 0}},                // MT_INV
    {{852, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC13
    {{853, 0, 0, 0, 0, 0, 0, 0}},                // MT_INS
    {{861, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC14
    {{862, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC15
    {{868, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC16
    {{857, 0, 0, 0, 0, 0, 0, 0}},                // MT_MEGA
    {{870, 0, 0, 0, 0, 0, 0, 0}},                // MT_CLIP
    {{871, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC17
    {{872, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC18
    {{873, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC19
    {{874, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC20
    {{875, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC21
    {{876, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC22
    {{877, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC23
    {{878, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC24
    {{879, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC25
    {{880, 0, 0, 0, 0, 0, 0, 0}},                // MT_CHAINGUN
    {{881, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC26
    {{882, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC27
    {{883, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC28
    {{884, 0, 0, 0, 0, 0, 0, 0}},                // MT_SHOTGUN
    {{885, 0, 0, 0, 0, 0, 0, 0}},                // MT_SUPERSHOTGUN
    {{959, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC29
    {{963, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC30
    {{886, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC31
    {{907, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC32
    {{908, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC33
    {{909, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC34
    {{910, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC35
    {{913, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC36
    {{924, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC37
    {{917, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC38
    {{921, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC39
    {{914, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC40
    {{926, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC41
    {{930, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC42
    {{934, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC43
    {{938, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC44
    {{942, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC45
    {{946, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC46
    {{906, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC47
    {{916, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC48
    {{911, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC49
    {{912, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC50
    {{888, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC51
    {{902, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC52
    {{903, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC53
    {{904, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC54
    {{905, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC55
    {{902, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC56
    {{904, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC57
    {{903, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC58
    {{905, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC59
    {{888, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC60
    {{515, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC61
    {{164, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC62
    {{193, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC63
    {{495, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC64
    {{600, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC65
    {{461, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC66
    {{226, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC67
    {{173, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC68
    {{173, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC69
    {{894, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC70
    {{895, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC71
    {{896, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC72
    {{897, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC73
    {{899, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC74
    {{900, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC75
    {{915, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC76
    {{813, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC77
    {{950, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC78
    {{951, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC79
    {{952, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC80
    {{953, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC81
    {{954, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC82
    {{955, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC83
    {{956, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC84
    {{957, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC85
    {{958, 0, 0, 0, 0, 0, 0, 0}},                // MT_MISC86
};

constexpr std::uint16_t kNoState = 0;

// For each state, the things (bit t: mobjinfo[t]) whose chains hold it.
using ThingSet = std::array<std::uint64_t, (kDoomThingCount + 63) / 64>;

constexpr std::array<ThingSet, kDoomStateCount> BuildChains() {
  std::array<ThingSet, kDoomStateCount> chains{};
  for (std::size_t thing = 0; thing < kDoomThingCount; ++thing) {
    std::array<bool, kDoomStateCount> seen{};
    for (std::uint16_t state : kThingStates[thing]) {
      // A chain ends at S_NULL or where it meets a state already walked
      // (many loop: a monster's spawn states go round until it wakes).
      while (state != kNoState && !seen[state]) {
        seen[state] = true;
        chains[state][thing / 64] |= std::uint64_t{1} << (thing % 64);
        state = kNextState[state];
      }
    }
  }
  return chains;
}
constexpr std::array<ThingSet, kDoomStateCount> kChains = BuildChains();

constexpr bool Holds(std::size_t thing, std::size_t state) {
  return (kChains[state][thing / 64] >> (thing % 64) & 1) != 0;
}

// The facts the chains rest on, checked when the program is built.
constexpr bool StateTablesAreSound() {
  if (std::size(kNextState) != kDoomStateCount || std::size(kThingStates) != kDoomThingCount)
    return false;
  for (std::uint16_t next : kNextState) {
    if (next >= kDoomStateCount) return false;
  }
  for (const auto& states : kThingStates) {
    for (std::uint16_t state : states) {
      if (state >= kDoomStateCount) return false;
    }
  }
  constexpr std::size_t kImp = 11, kDemon = 12, kSpectre = 13;  // MT_TROOP, MT_SERGEANT, MT_SHADOWS
  if (kActorClasses[kImp].doomednum != 3001 || kActorClasses[kDemon].doomednum != 3002 ||
      kActorClasses[kSpectre].doomednum != 58)
    return false;
  // The imp stands in S_TROO_STND (442), which loops through S_TROO_STND2.
  if (kThingStates[kImp][0] != 442 || kNextState[442] != 443 || kNextState[443] != 442)
    return false;
  // The spectre is drawn with the demon's states: the two share every one.
  std::size_t demon_states = 0;
  for (std::size_t state = 0; state < kDoomStateCount; ++state) {
    if (Holds(kDemon, state) != Holds(kSpectre, state)) return false;
    demon_states += Holds(kDemon, state);
    if (Holds(kDemon, state) && Holds(kImp, state)) return false;
  }
  // S_SARG_STND to S_SARG_RAISE6: 27 states.
  if (demon_states != 27) return false;
  for (std::size_t thing = 0; thing < kDoomThingCount; ++thing) {
    if (Holds(thing, kNoState)) return false;
  }
  return true;
}
static_assert(StateTablesAreSound());

}  // namespace

std::span<const DoomActorClass> DoomActorClasses() { return kActorClasses; }

std::optional<std::int32_t> FindDoomActorClass(std::string_view name) {
  for (const DoomActorClass& actor : kActorClasses) {
    if (SameWord(actor.name, name)) return actor.doomednum;
  }
  if (SameWord(kOldSpelling.name, name)) return kOldSpelling.doomednum;
  if (name.size() > kDehActorPrefix.size() && StartsWithWord(name, kDehActorPrefix)) {
    const std::string_view digits = name.substr(kDehActorPrefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc() && end == digits.data() + digits.size() && digits[0] != '0' &&
        number >= kFirstDehActor && number <= kLastDehActor)
      return -1;
  }
  return std::nullopt;
}

bool ChainHoldsState(std::size_t thing, std::size_t state) {
  return thing < kDoomThingCount && state < kDoomStateCount && Holds(thing, state);
}

}  // namespace morvane
