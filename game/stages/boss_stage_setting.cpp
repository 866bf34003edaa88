// The boss stages' set-up: their setting keywords, the bosses created after
// the map, and the last battle's mapless world, armed player and first boss.
#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/core/command_file.h"
#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/play/player_status.h"
#include "game/stages/boss_stage_scene.h"

namespace {

// The last battle's world: camera box 600 x 960, active area 480 x 480,
// 600 x 10000 px.
constexpr int32_t kLastWorldHeight = 10000;
// The last battle's fixed start in px: the constructor stores it as the scene's start point, and
// Initialize places the player there.
constexpr int32_t kLastStartX = 300;
constexpr int32_t kLastStartY = 200;
// The character the last battle always uses, both for the base constructor and for PlacePlayer.
constexpr int32_t kLastCharacter = 2;
// Both LoadSetting versions hand this value to FinishSetUp.
constexpr int32_t kBossPlayTimeStart = 480;

// The keywords the last battle file knows besides `seteventmiddle`.
constexpr std::string_view kLastBattleKeywords[] = {
    "setimageload", "setsoundload", "setbgimageid", "setbgmusicid", "addboss",
    "settimelimit", "setobjm_mo",   "setobjm_sc",   "setobjm_sb",   "setobjm_ec",
    "setobjm_eb",   "setobjm_it",   "setobjm_ef",   "setobjm_ea",   "seteventbefore",
    "setnextscene"};

// Reads up to `count` integers separated by ",".
void ReadIntegers(EStreamWideString& arguments, int32_t* values, int count) {
  // The separator is skipped only between values, so for a count of 2 the text "3,4" is read as 3,
  // then ",", then 4.
  for (int i = 0; i < count; ++i) {
    if (i > 0) arguments.SkipOneOf(u",");
    values[i] = arguments.GetInteger32(0);
  }
}

}  // namespace

// The setting file and character go to CStageScene, and the panel layout is reset before any
// setting is read.
CBossStageScene::CBossStageScene(const char* settingFile, int32_t character)
    : CStageScene(settingFile, character) {
  ResetPanelLayout();
}

// Builds the keyword table for a boss stage's setting file. Each entry pairs a keyword with a
// handler that writes its argument straight into a member of this scene, so reading the file fills
// the scene's fields.
std::vector<CommandKeyword> CBossStageScene::BossKeywords() {
  // Makes a handler that stores the next word into the given EString. The pointer into this scene
  // is captured, so the table must not outlive the scene.
  auto word = [](EString* target) {
    return [target](EStreamWideString& arguments, CommandFileContext&) {
      *target = EString(arguments.GetWord());
    };
  };
  // Same as word, but stores one integer.
  auto integer = [](int32_t* target) {
    return [target](EStreamWideString& arguments, CommandFileContext&) {
      *target = arguments.GetInteger32(0);
    };
  };
  std::vector<CommandKeyword> keywords = {
      {"setmapdata", word(&mapFileName_)},
      {"setimageload", word(&imageLoadListName_)},
      {"setsoundload", word(&soundLoadListName_)},
      {"setmcspriteid",
       [this](EStreamWideString& arguments, CommandFileContext&) {
         // The value is narrowed to 16 bits, so a value outside int16_t's range does not keep its
         // value.
         mapChipSprite_ = static_cast<int16_t>(arguments.GetInteger32(0));
       }},
      {"setbgimageid", integer(&backgroundImage_)},
      {"setbgmusicid", integer(&music_)},
      {"setstartpoint",
       [this](EStreamWideString& arguments, CommandFileContext&) {
         int32_t point[2];
         // Reads x and then y, so "120,300" gives startX_ 120 and startY_ 300.
         ReadIntegers(arguments, point, 2);
         startX_ = point[0];
         startY_ = point[1];
       }},
      {"setstagetitleid", integer(&stageTitleType_)},
      {"addboss",
       [this](EStreamWideString& arguments, CommandFileContext&) {
         // A fourth and later boss is left out without a word.
         if (bossCount_ >= kMaxBosses) return;
         // The four values are, in order, type, label, x and y. bossCount_ grows only after the
         // limit check, so it never passes kMaxBosses.
         int32_t values[4];
         ReadIntegers(arguments, values, 4);
         BossRecord& boss = bosses_[bossCount_++];
         boss.type = values[0];
         boss.label = values[1];
         boss.x = values[2];
         boss.y = values[3];
       }},
      {"seteventbefore", integer(&eventBefore_)},
      {"seteventafter", integer(&eventAfter_)},
      {"settimelimit", integer(&timeLimit_)},
  };
  // The two arrays are paired by position, so they must keep the same order and length.
  const char* const familyKeywords[] = {"setobjm_mo", "setobjm_sc", "setobjm_sb", "setobjm_ec",
                                        "setobjm_eb", "setobjm_it", "setobjm_ef", "setobjm_ea"};
  const TypeFileSlot slots[] = {kTypeFileMo, kTypeFileSc, kTypeFileSb, kTypeFileEc,
                                kTypeFileEb, kTypeFileIt, kTypeFileEf, kTypeFileEa};
  // 8 is the length of both arrays.
  for (int i = 0; i < 8; ++i)
    keywords.push_back({familyKeywords[i], word(&typeFileNames_[slots[i]])});
  // The last battle filters keywords by name, so position does not matter there.
  keywords.push_back({"setnextscene", integer(&nextScene_)});
  return keywords;
}

// Uses the full boss-stage table. CLastBattleScene overrides this with a filtered table.
void CBossStageScene::ReadBossSetting(const char* path) {
  const std::vector<CommandKeyword> keywords = BossKeywords();
  CommandFileReader(keywords).ReadFile(path);
}

void CLastBattleScene::ReadBossSetting(const char* path) {
  // Only the keywords named in kLastBattleKeywords are kept. Because of this, setmapdata,
  // setstartpoint, setmcspriteid, setstagetitleid and seteventafter have no handler for the last
  // battle, and seteventmiddle is added.
  std::vector<CommandKeyword> keywords;
  for (CommandKeyword& keyword : BossKeywords()) {
    if (std::find(std::begin(kLastBattleKeywords), std::end(kLastBattleKeywords),
                  keyword.keyword) != std::end(kLastBattleKeywords))
      keywords.push_back(std::move(keyword));
  }
  // The middle event is kept where a boss stage keeps its event after.
  keywords.push_back({"seteventmiddle", [this](EStreamWideString& arguments, CommandFileContext&) {
                        // This fills eventAfter_, which RunBossesInTurn pushes as the middle
                        // event.
                        eventAfter_ = arguments.GetInteger32(0);
                      }});
  CommandFileReader(keywords).ReadFile(path);
}

// Reading comes first because the map file name and the boss list come from the setting file.
// Bosses are spawned only after the pools and the map exist.
int CBossStageScene::LoadSetting(const char* path) {
  ReadBossSetting(path);
  SetUpPoolsAndLists();
  LoadMap(mapFileName_.GetText());
  // Without a player status, NewStage is simply skipped.
  if (Services().playerStatus != nullptr) Services().playerStatus->NewStage();
  // Every listed boss is spawned at once at its file position. The last battle spawns only the
  // first one here.
  for (int i = 0; i < bossCount_; ++i) CreateBoss(i, bosses_[i].x, bosses_[i].y);
  FinishSetUp(kBossPlayTimeStart);
  return 0;
}

// The position is a parameter so that the last battle can place a later boss where the previous
// one fell. A negative index makes BossObject return nullptr.
int32_t CBossStageScene::CreateBoss(int i, int32_t x, int32_t y) {
  BossRecord& boss = bosses_[i];
  boss.index = Spawn(kFamilyEc, boss.type, x, y);
  if (CGameObject* object = BossObject(i)) {
    // Life and maximum are copied from the object once, when it is spawned.
    boss.life = object->life;
    boss.maxLife = object->maxLife;
    // The record refers to the slot: it must not be handed to another object.
    object->keepSlot = 1;
  }
  return boss.index;
}

// Returns null when i is out of range or the record holds no spawned index; otherwise returns the
// Ec pool's object at that slot.
CGameObject* CBossStageScene::BossObject(int i) const {
  if (i < 0 || i >= bossCount_ || bosses_[i].index < 0) return nullptr;
  return objectManagers_[kFamilyEc].GetObject(bosses_[i].index);
}

// The start point is fixed here rather than read, because setstartpoint is not in the last
// battle's keyword table.
CLastBattleScene::CLastBattleScene(const char* settingFile)
    : CBossStageScene(settingFile, kLastCharacter) {
  // Update passes this to FollowCamera as the divisor every frame.
  followDivisor_ = 3;
  showSubWeaponStates_ = false;
  openingEffect_ = false;
  startX_ = kLastStartX;
  startY_ = kLastStartY;
}

// PlacePlayer comes after LoadSetting, which sets up the pools and the geometry.
int CLastBattleScene::Initialize() {
  LoadSetting(settingFile_.GetText());
  PlacePlayer(kLastStartX, kLastStartY, kLastCharacter);
  return 0;
}

int CLastBattleScene::LoadSetting(const char* path) {
  ReadBossSetting(path);
  SetUpPoolsAndLists();
  // This class's LoadMap ignores the name and only sets the fixed geometry.
  LoadMap(nullptr);
  CPlayerStatus* status = Services().playerStatus;
  if (status != nullptr) status->NewStage();
  // Only the first boss is made here. RunBossesInTurn spawns each later one after its predecessor
  // falls.
  if (bossCount_ > 0) {
    CreateBoss(0, bosses_[0].x, bosses_[0].y);
    // The first boss waits for the start.
    if (CGameObject* boss = BossObject(0)) boss->motionEnabled = 0;
  }
  if (status != nullptr) {
    // The last battle is fought fully armed.
    status->mainWeaponState = 3;
    // Step caps the main weapon value at 9. Sub-weapons 0 and 1 get level and state 1, and all the
    // others get 0.
    status->mainWeaponValue = 9;
    for (int j = 0; j < kSubWeaponCount; ++j) {
      status->subWeaponLevels[j] = j < 2 ? 1 : 0;
      status->subWeaponStates[j] = j < 2 ? 1 : 0;
    }
  }
  FinishSetUp(kBossPlayTimeStart);
  return 0;
}

// The map name is ignored: the last battle has no map file, only this fixed geometry.
int CLastBattleScene::LoadMap(const char*) {
  SetGeometry(600, 960, 480, 480, 600, kLastWorldHeight);
  return 0;
}

// Returns a new-allocated scene built from the catalogue entry's data file and character.
CScene* CreateBossStageScene(const SceneCatalogueEntry& entry) {
  return new CBossStageScene(entry.dataFile.c_str(), entry.playerCharacter);
}

// The entry's playerCharacter is not used, because the last battle always uses kLastCharacter.
CScene* CreateLastBattleScene(const SceneCatalogueEntry& entry) {
  return new CLastBattleScene(entry.dataFile.c_str());
}
