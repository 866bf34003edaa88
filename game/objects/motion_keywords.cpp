// The keyword table of the motion language.
#include <cstring>
#include <iterator>

#include "game/objects/motion_opcodes.h"

namespace motion {
namespace {

// Maps each lower-case keyword to the opcode it compiles to. Three pairs are aliases that share an
// opcode (setangletovector and alignimageangle both give 900), so going back from opcode to
// keyword is not one-to-one. The create and generate rows add a family index from 0 to 6 to a base
// ten apart: generateec is kGenerateFirst 1010 plus kCreateEc 4, giving 1014, and createmour is
// 1020 plus 6, giving 1026. More than ten families would run into the next base. kJumpToIndex has
// no row, so no keyword yields it.
constexpr Keyword kKeywords[] = {
    {"setcellmax", kSetCellMax},
    {"setcellmaxauto", kSetCellMaxAuto},

    {"flagconstructor", kFlagConstructor},
    {"flagdestructor", kFlagDestructor},
    {"flaghit", kFlagHit},
    {"flagnohit", kFlagNoHit},
    {"flagdamage", kFlagDamage},
    {"flagnodamage", kFlagNoDamage},
    {"flag", kFlag},

    {"stop", kStop},

    {"jumptoflag", kJumpToFlag},
    {"jumpcheckreglow", kJumpCheckRegLow},
    {"jumpcheckregup", kJumpCheckRegUp},
    {"jumpcheckregequal", kJumpCheckRegEqual},
    {"jumptoflagur", kJumpToFlagUr},
    {"jumpcheckreglowur", kJumpCheckRegLowUr},
    {"jumpcheckregupur", kJumpCheckRegUpUr},
    {"jumpcheckregequalur", kJumpCheckRegEqualUr},

    {"changemotion", kChangeMotion},
    {"changemotreglow", kChangeMotRegLow},
    {"changemotregup", kChangeMotRegUp},
    {"changemotregequal", kChangeMotRegEqual},
    {"changemotionur", kChangeMotionUr},
    {"changemotreglowur", kChangeMotRegLowUr},
    {"changemotregupur", kChangeMotRegUpUr},
    {"changemotregequalur", kChangeMotRegEqualUr},

    {"skip", kSkip},
    {"skipcheckreglow", kSkipCheckRegLow},
    {"skipcheckregup", kSkipCheckRegUp},
    {"skipcheckregequal", kSkipCheckRegEqual},
    {"skipcheckburst", kSkipCheckBurst},
    {"skipchecknoneburst", kSkipCheckNoneBurst},

    {"setregister", kSetRegister},
    {"setregisterall", kSetRegisterAll},
    {"divregtoreg", kDivRegToReg},
    {"divregister", kDivRegister},
    {"mltregister", kMltRegister},
    {"addregister", kAddRegister},
    {"addregtoreg", kAddRegToReg},
    {"copyregtoreg", kCopyRegToReg},
    {"subregtoreg", kSubRegToReg},
    {"mltregtoreg", kMltRegToReg},
    {"assigncheckreglow", kAssignCheckRegLow},
    {"assigncheckregup", kAssignCheckRegUp},
    {"assigncheckregequal", kAssignCheckRegEqual},
    {"setregisterrnd", kSetRegisterRnd},

    {"setbuffer", kSetBuffer},
    {"addbuffer", kAddBuffer},
    {"bddbuftobuf", kBddBufToBuf},
    {"subbuftobuf", kSubBufToBuf},
    {"copybuftobuf", kCopyBufToBuf},
    {"copybuftoreg", kCopyBufToReg},
    {"copyregtobuf", kCopyRegToBuf},

    {"getmotherdistance", kGetMotherDistance},
    {"getmotherdirection", kGetMotherDirection},
    {"getmotherangle", kGetMotherAngle},
    {"getmotherrelposition", kGetMotherRelPosition},
    {"getmothermapposition", kGetMotherMapPosition},
    {"getmothermaxlife", kGetMotherMaxLife},
    {"getmothercurlife", kGetMotherCurLife},
    {"getmotherchannel", kGetMotherChannel},

    {"increasemotlife", kIncreaseMotLife},
    {"increasemotlifeur", kIncreaseMotLifeUr},
    {"decreasemotlife", kDecreaseMotLife},
    {"decreasemotlifeur", kDecreaseMotLifeUr},

    {"getcharadistance", kGetCharaDistance},
    {"getcharadirection", kGetCharaDirection},
    {"getcharaangle", kGetCharaAngle},
    {"getchararelposition", kGetCharaRelPosition},
    {"getcharamapposition", kGetCharaMapPosition},
    {"getcharamaxlife", kGetCharaMaxLife},
    {"getcharacurlife", kGetCharaCurLife},
    {"getcharasetid", kGetCharaSetId},

    {"getselfangle", kGetSelfAngle},
    {"getselfmapposition", kGetSelfMapPosition},
    {"getselfscrposition", kGetSelfScrPosition},
    {"getselfmaxlife", kGetSelfMaxLife},
    {"getselfcurlife", kGetSelfCurLife},
    {"getselfchannel", kGetSelfChannel},
    {"getselfvelocity", kGetSelfVelocity},

    {"getcannotmove_l", kGetCannotMoveLeft},
    {"getcannotmove_r", kGetCannotMoveRight},
    {"getcannotmove_u", kGetCannotMoveUp},
    {"getcannotmove_d", kGetCannotMoveDown},
    {"getonground", kGetOnGround},

    {"getpostarget", kGetPosTarget},
    {"getpostargetur", kGetPosTargetUr},

    {"setvelocity", kSetVelocity},
    {"accell", kAccell},
    {"addvelocabs", kAddVelocAbs},
    {"addvelocrel", kAddVelocRel},
    {"brake", kBrake},
    {"turn", kTurn},
    {"setangle", kSetAngle},
    {"setvelocityx", kSetVelocityX},
    {"setvelocityy", kSetVelocityY},
    {"inversevelocityx", kInverseVelocityX},
    {"inversevelocityy", kInverseVelocityY},
    {"setvelocityur", kSetVelocityUr},
    {"accellur", kAccellUr},
    {"addvelocabsur", kAddVelocAbsUr},
    {"addvelocrelur", kAddVelocRelUr},
    {"brakeur", kBrakeUr},
    {"turnur", kTurnUr},
    {"setangleur", kSetAngleUr},
    {"setvelocityxur", kSetVelocityXUr},
    {"setvelocityyur", kSetVelocityYUr},

    {"keepmapposition", kKeepMapPosition},
    {"keepscrposition", kKeepScrPosition},
    {"keepmotposition", kKeepMotPosition},
    {"keepmappositionur", kKeepMapPositionUr},
    {"keepscrpositionur", kKeepScrPositionUr},
    {"keepmotpositionur", kKeepMotPositionUr},

    {"setangletovector", kSetAngleToVector},
    {"alignimageangle", kSetAngleToVector},
    {"setvectortoangle", kSetVectorToAngle},
    {"alignvelocangle", kSetVectorToAngle},
    {"setangletomothangle", kSetAngleToMothAngle},
    {"alignmotherangle", kSetAngleToMothAngle},
    {"aimchara", kAimChara},
    {"antichara", kAntiChara},
    {"aimmother", kAimMother},
    {"antimother", kAntiMother},
    {"aimmapposition", kAimMapPosition},
    {"antimapposition", kAntiMapPosition},
    {"aimscrposition", kAimScrPosition},
    {"antiscrposition", kAntiScrPosition},

    {"channel", kChannel},
    {"channelur", kChannelUr},

    {"killself", kKillSelf},

    {"createsb", kCreateFirst + kCreateSb},
    {"createit", kCreateFirst + kCreateIt},
    {"createea", kCreateFirst + kCreateEa},
    {"createeb", kCreateFirst + kCreateEb},
    {"createec", kCreateFirst + kCreateEc},
    {"createef", kCreateFirst + kCreateEf},
    {"createmo", kCreateFirst + kCreateMo},
    {"generatesb", kGenerateFirst + kCreateSb},
    {"generateit", kGenerateFirst + kCreateIt},
    {"generateea", kGenerateFirst + kCreateEa},
    {"generateeb", kGenerateFirst + kCreateEb},
    {"generateec", kGenerateFirst + kCreateEc},
    {"generateef", kGenerateFirst + kCreateEf},
    {"generatemo", kGenerateFirst + kCreateMo},
    {"createsbur", kCreateUrFirst + kCreateSb},
    {"createitur", kCreateUrFirst + kCreateIt},
    {"createeaur", kCreateUrFirst + kCreateEa},
    {"createebur", kCreateUrFirst + kCreateEb},
    {"createecur", kCreateUrFirst + kCreateEc},
    {"createefur", kCreateUrFirst + kCreateEf},
    {"createmour", kCreateUrFirst + kCreateMo},
    {"generatesbur", kGenerateUrFirst + kCreateSb},
    {"generateitur", kGenerateUrFirst + kCreateIt},
    {"generateeaur", kGenerateUrFirst + kCreateEa},
    {"generateebur", kGenerateUrFirst + kCreateEb},
    {"generateecur", kGenerateUrFirst + kCreateEc},
    {"generateefur", kGenerateUrFirst + kCreateEf},
    {"generatemour", kGenerateUrFirst + kCreateMo},

    {"setattack", kSetAttack},
    {"setdefense", kSetDefense},
    {"setdefeat", kSetDefeat},
    {"setshock", kSetShock},
    {"setendurance", kSetEndurance},
    {"setrecovery", kSetRecovery},
    {"setimpact", kSetImpact},
    {"setweight", kSetWeight},
    {"setsputter", kSetSputter},
    {"getattack", kGetAttack},
    {"getdefense", kGetDefense},
    {"getdefeat", kGetDefeat},
    {"getshock", kGetShock},
    {"getendurance", kGetEndurance},
    {"getrecovery", kGetRecovery},
    {"getimpact", kGetImpact},
    {"getweight", kGetWeight},
    {"getsputter", kGetSputter},

    {"sound", kSound},
    {"recoil", kRecoil},
};

}  // namespace

// Returns a view of the whole table in its written order, sized from the array itself, so adding a
// row needs no count update anywhere. The array has static storage duration in this file, so the
// span stays valid for the life of the program and callers may keep it.
std::span<const Keyword> Keywords() { return kKeywords; }

// Looks a keyword up by exact, case-sensitive comparison against every row, so callers must
// lower-case the word first: "stop" gives 10 while "Stop" gives -1. The argument must be a
// non-null, null-terminated string, since strcmp reads it. Because setcellmax maps to opcode 0, a
// zero result is a real match, and only -1 means not found. Nothing is cached, so each call
// repeats the scan.
int32_t FindOpcode(const char* keyword) {
  // A linear scan does one string comparison per row for each lookup. The first equal row wins. No
  // keyword string appears twice, so the order of rows never changes the answer, only how many
  // comparisons a hit takes. A miss always compares against every row.
  for (const Keyword& entry : kKeywords)
    if (std::strcmp(entry.keyword, keyword) == 0) return entry.opcode;
  // Every opcode in the table is zero or more, so -1 cannot be mistaken for a real opcode.
  return -1;
}

}  // namespace motion
