#pragma once
// The opcodes of the motion language and the keywords that name them.
// The "ur" form of an instruction reads its arguments from the registers
// they name: its opcode is the plain form's plus 50 (jumps, motion change,
// velocity, placement), plus 1 (mother life, points, channel) or plus 20
// (create, generate).
#include <cstdint>
#include <span>

namespace motion {

enum Opcode : int32_t {
  // Compiler statements; no-ops when executed.
  kSetCellMax = 0,
  kSetCellMaxAuto = 9999,
  // Entry points of the event routines and labels; no-ops when executed.
  kFlagConstructor = 1,
  kFlagDestructor = 2,
  kFlagHit = 3,
  kFlagNoHit = 4,
  kFlagDamage = 5,
  kFlagNoDamage = 6,
  kFlag = 9,

  kStop = 10,

  kJumpToIndex = 101,  // no keyword
  kJumpToFlag = 102,
  kJumpCheckRegLow = 103,
  kJumpCheckRegUp = 104,
  kJumpCheckRegEqual = 105,
  kJumpToFlagUr = 152,
  kJumpCheckRegLowUr = 153,
  kJumpCheckRegUpUr = 154,
  kJumpCheckRegEqualUr = 155,

  kChangeMotion = 106,
  kChangeMotRegLow = 107,
  kChangeMotRegUp = 108,
  kChangeMotRegEqual = 109,
  kChangeMotionUr = 156,
  kChangeMotRegLowUr = 157,
  kChangeMotRegUpUr = 158,
  kChangeMotRegEqualUr = 159,

  kSkip = 110,
  kSkipCheckRegLow = 111,
  kSkipCheckRegUp = 112,
  kSkipCheckRegEqual = 113,
  kSkipCheckBurst = 114,
  kSkipCheckNoneBurst = 115,

  kSetRegister = 200,
  kSetRegisterAll = 201,
  kDivRegToReg = 202,
  kDivRegister = 203,
  kMltRegister = 204,
  kAddRegister = 205,
  kAddRegToReg = 206,
  kCopyRegToReg = 207,
  kSubRegToReg = 208,
  kMltRegToReg = 209,
  kAssignCheckRegLow = 210,
  kAssignCheckRegUp = 211,
  kAssignCheckRegEqual = 212,
  kSetRegisterRnd = 230,

  kSetBuffer = 220,
  kAddBuffer = 221,
  kBddBufToBuf = 222,
  kSubBufToBuf = 223,
  kCopyBufToBuf = 224,
  kCopyBufToReg = 225,  // writes the buffer
  kCopyRegToBuf = 226,  // writes the register

  kGetMotherDistance = 300,
  kGetMotherDirection = 301,
  kGetMotherAngle = 302,
  kGetMotherRelPosition = 303,
  kGetMotherMapPosition = 304,
  kGetMotherMaxLife = 305,
  kGetMotherCurLife = 306,
  kGetMotherChannel = 307,

  kIncreaseMotLife = 350,
  kIncreaseMotLifeUr = 351,
  kDecreaseMotLife = 352,
  kDecreaseMotLifeUr = 353,

  kGetCharaDistance = 400,
  kGetCharaDirection = 401,
  kGetCharaAngle = 402,
  kGetCharaRelPosition = 403,
  kGetCharaMapPosition = 404,
  kGetCharaMaxLife = 405,
  kGetCharaCurLife = 406,
  kGetCharaSetId = 409,

  kGetSelfAngle = 500,
  kGetSelfMapPosition = 501,
  kGetSelfScrPosition = 502,
  kGetSelfMaxLife = 503,
  kGetSelfCurLife = 504,
  kGetSelfChannel = 505,
  kGetSelfVelocity = 506,

  kGetCannotMoveLeft = 550,
  kGetCannotMoveRight = 551,
  kGetCannotMoveUp = 552,
  kGetCannotMoveDown = 553,
  kGetOnGround = 554,

  kGetPosTarget = 600,
  kGetPosTargetUr = 601,

  kSetVelocity = 700,
  kAccell = 701,
  kAddVelocAbs = 702,
  kAddVelocRel = 703,
  kBrake = 704,
  kTurn = 705,
  kSetAngle = 706,
  kSetVelocityX = 707,
  kSetVelocityY = 708,
  kInverseVelocityX = 720,
  kInverseVelocityY = 721,
  kSetVelocityUr = 750,
  kAccellUr = 751,
  kAddVelocAbsUr = 752,
  kAddVelocRelUr = 753,
  kBrakeUr = 754,
  kTurnUr = 755,
  kSetAngleUr = 756,
  kSetVelocityXUr = 757,
  kSetVelocityYUr = 758,

  kKeepMapPosition = 800,
  kKeepScrPosition = 801,
  kKeepMotPosition = 802,
  kKeepMapPositionUr = 850,
  kKeepScrPositionUr = 851,
  kKeepMotPositionUr = 852,

  kSetAngleToVector = 900,    // also alignimageangle
  kSetVectorToAngle = 901,    // also alignvelocangle
  kSetAngleToMothAngle = 902,  // also alignmotherangle
  kAimChara = 903,
  kAntiChara = 904,
  kAimMother = 905,
  kAntiMother = 906,
  kAimMapPosition = 907,
  kAntiMapPosition = 908,
  kAimScrPosition = 909,
  kAntiScrPosition = 910,

  kChannel = 950,
  kChannelUr = 951,

  kKillSelf = 999,

  // Create and generate, one opcode per family in the order
  // sb, it, ea, eb, ec, ef, mo.
  kCreateFirst = 1000,
  kGenerateFirst = 1010,
  kCreateUrFirst = 1020,
  kGenerateUrFirst = 1030,

  kSetAttack = 1100,
  kSetDefense = 1101,
  kSetDefeat = 1102,
  kSetShock = 1103,
  kSetEndurance = 1104,
  kSetRecovery = 1105,
  kSetImpact = 1106,
  kSetWeight = 1107,
  kSetSputter = 1108,
  kGetAttack = 1110,
  kGetDefense = 1111,
  kGetDefeat = 1112,
  kGetShock = 1113,
  kGetEndurance = 1114,
  kGetRecovery = 1115,
  kGetImpact = 1116,
  kGetWeight = 1117,
  kGetSputter = 1118,

  kSound = 2000,
  kRecoil = 3000,
};

// The families the create and generate opcodes name, in opcode order:
// kCreateFirst + kCreateSb is createsb, and so on.
inline constexpr int32_t kCreateSb = 0;
inline constexpr int32_t kCreateIt = 1;
inline constexpr int32_t kCreateEa = 2;
inline constexpr int32_t kCreateEb = 3;
inline constexpr int32_t kCreateEc = 4;
inline constexpr int32_t kCreateEf = 5;
inline constexpr int32_t kCreateMo = 6;
inline constexpr int32_t kCreateFamilyCount = 7;

struct Keyword {
  const char* keyword;  // lower case
  int32_t opcode;
};

// Every keyword of the language.
std::span<const Keyword> Keywords();
// The opcode of a lower-case keyword, or -1 when the language has none.
int32_t FindOpcode(const char* keyword);

}  // namespace motion
