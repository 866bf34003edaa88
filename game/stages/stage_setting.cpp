// The stage's set-up: the setting file, the binary map and the player.
#include <cstring>
#include <string_view>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "engine/core/heap.h"
#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/resources/game_parameters.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/scene/loading_scene.h"
#include "game/scene/scene_manager.h"
#include "game/play/player_status.h"
#include "game/stages/stage_scene.h"
#include "platform/message_box.h"

namespace {

// Message appended to the map path when LoadMap cannot read or accept the length header;
// kSizeMismatch is shown on its own when the file size disagrees with that header.
constexpr std::string_view kMapLengthFailed = "において、マップ長の取得に失敗しました。";
constexpr std::string_view kSizeMismatch = "　なんかサイズ合わないんですけど平気ですか？";
constexpr const char* kPlainErrorCaption = "Error";

// Map geometry: camera box 600 x 960 px, active area 480 x 480 px, a world
// 600 px wide.
constexpr int32_t kBoxWidth = 600;
constexpr int32_t kBoxHeight = 960;
constexpr int32_t kActiveWidth = 480;
constexpr int32_t kActiveHeight = 480;
// These corners place the active area in the middle of the box; CreateMapObjects adds half a cell
// to them so that objects sit at cell centres.
constexpr int32_t kMapLeft = (kBoxWidth - kActiveWidth) / 2;   // 60 px
constexpr int32_t kMapTop = (kBoxHeight - kActiveHeight) / 2;  // 240 px

// Cell bits: type id within the family, then the family code.
constexpr uint32_t kCellTypeMask = 0xFFFF;
// Values of bits 16 to 23 of a cell as CreateMapObjects reads them; a cell with any other code, 2
// included, creates nothing.
constexpr int32_t kFamilyCodeMapChip = 0;
constexpr int32_t kFamilyCodeEnemy = 1;
constexpr int32_t kFamilyCodeEnemyKind3 = 3;
constexpr int32_t kFamilyCodeItem = 4;

// The order the set-up gives the pools their type files.
constexpr ObjectFamily kSetUpOrder[] = {kFamilyEc, kFamilyEb, kFamilySc, kFamilySb,
                                        kFamilyMo, kFamilyEf, kFamilyIt, kFamilyEa};
// Gives the type-file slot that the setting file fills for a pool family; kFamilyEf and any family
// not listed fall to kTypeFileEf.
constexpr TypeFileSlot SlotOf(ObjectFamily family) {
  switch (family) {
    case kFamilySc: return kTypeFileSc;
    case kFamilySb: return kTypeFileSb;
    case kFamilyEc: return kTypeFileEc;
    case kFamilyEb: return kTypeFileEb;
    case kFamilyEa: return kTypeFileEa;
    case kFamilyMo: return kTypeFileMo;
    case kFamilyIt: return kTypeFileIt;
    default: return kTypeFileEf;
  }
}

// Uses an OK box with the fixed caption; icon is OR'ed into the flags, so passing 0 adds no icon
// flag.
void ShowPlainError(const EString& text, uint32_t icon) {
  platform::ShowMessageBox(text.GetText(), kPlainErrorCaption, platform::kMbOk | icon);
}

}  // namespace

// Only keeps the setting path and the character; nothing is read until Initialize.
CStageScene::CStageScene(const char* settingFile, int32_t character)
    : settingFile_(settingFile), sceneCharacter_(character) {
  ResetPanelLayout();
}

CStageScene::~CStageScene() {
  // The player status outlives the stage: it must not keep pointing at a
  // player object of pools that go away with this scene (scenes after the
  // stage hash it and hand it to their motions). A stage restarted over
  // this one has published its own player already and keeps it.
  CPlayerStatus* status = Services().playerStatus;
  if (status != nullptr && status->player != nullptr && status->player == publishedPlayer_)
    status->player = nullptr;
  // The recorded replay is written while its buffer still exists, before FreeReplay releases it.
  if (recordReplay_ != 0) SaveReplay(recordReplayFile_.GetText());
  FreeMap();
  FreeReplay();
}

// The setting file must be applied before the player is placed at its start point; PlacePlayer
// then overwrites any character_ read from setcharacter with the scene's own character.
int CStageScene::Initialize() {
  LoadSetting(settingFile_.GetText());
  PlacePlayer(startX_, startY_, sceneCharacter_);
  return 0;
}

// Each keyword maps to a handler that writes one member from the arguments after it; the helper
// lambdas build such handlers around the address of the target member.
void CStageScene::ReadSettingFile(const char* path) {
  auto word = [](EString* target) {
    return [target](EStreamWideString& arguments, CommandFileContext&) {
      *target = EString(arguments.GetWord());
    };
  };
  auto integer = [](int32_t* target) {
    return [target](EStreamWideString& arguments, CommandFileContext&) {
      *target = arguments.GetInteger32(0);
    };
  };
  // Names are stored by slot; SetUpPoolsAndLists gives no type file to a family whose slot stays
  // empty.
  auto typeFile = [this](TypeFileSlot slot) {
    return [this, slot](EStreamWideString& arguments, CommandFileContext&) {
      typeFileNames_[slot] = EString(arguments.GetWord());
    };
  };
  // Naming a replay file also raises its flag, which ApplySetUp and the destructor test.
  auto replayFile = [](uint8_t* flag, EString* name) {
    return [flag, name](EStreamWideString& arguments, CommandFileContext&) {
      *name = EString(arguments.GetWord());
      *flag = 1;
    };
  };
  const CommandKeyword keywords[] = {
      {"setmapdata", word(&mapFileName_)},
      {"setimageload", word(&imageLoadListName_)},
      {"setsoundload", word(&soundLoadListName_)},
      {"setbgimageid", integer(&backgroundImage_)},
      {"setbgmusicid", integer(&music_)},
      {"setstartpoint",
       [this](EStreamWideString& arguments, CommandFileContext&) {
         // Takes x, a comma, then y: "240,1200" gives startX_ 240 and startY_ 1200.
         startX_ = arguments.GetInteger32(0);
         arguments.SkipOneOf(u",");
         startY_ = arguments.GetInteger32(0);
       }},
      {"setstagetitleid", integer(&stageTitleType_)},
      {"setmcspriteid",
       [this](EStreamWideString& arguments, CommandFileContext&) {
         // Narrowed to 16 bits because CreateMapObjects copies it into each map chip's spriteId.
         mapChipSprite_ = static_cast<int16_t>(arguments.GetInteger32(0));
       }},
      {"setcharacter", integer(&character_)},
      {"seteventbefore", integer(&eventBefore_)},
      {"seteventafter", integer(&eventAfter_)},
      {"settimethreshold", integer(&timeThreshold_)},
      {"setobjm_mo", typeFile(kTypeFileMo)},
      {"setobjm_sc", typeFile(kTypeFileSc)},
      {"setobjm_sb", typeFile(kTypeFileSb)},
      {"setobjm_ec", typeFile(kTypeFileEc)},
      {"setobjm_eb", typeFile(kTypeFileEb)},
      {"setobjm_it", typeFile(kTypeFileIt)},
      {"setobjm_ef", typeFile(kTypeFileEf)},
      {"setobjm_ea", typeFile(kTypeFileEa)},
      {"loadreplay", replayFile(&playReplay_, &playReplayFile_)},
      {"savereplay", replayFile(&recordReplay_, &recordReplayFile_)},
      {"setreplaytime", integer(&replayLength_)},
      {"setnextscene", integer(&nextScene_)},
  };
  // Reads the file and calls each keyword's handler as its command appears.
  CommandFileReader(keywords).ReadFile(path);
}

// Always returns 0; map and replay failures are only reported through message boxes.
int CStageScene::LoadSetting(const char* path) {
  ReadSettingFile(path);
  ApplySetUp();
  return 0;
}

// The pools must be wired and given their type files before LoadMap, because loading the map
// creates objects in them right away.
void CStageScene::ApplySetUp() {
  SetUpPoolsAndLists();
  LoadMap(mapFileName_.GetText());

  // One buffer of setreplaytime entries serves both playing and recording.
  if (playReplay_ != 0 || recordReplay_ != 0) AllocateReplay(replayLength_);
  if (playReplay_ != 0) {
    LoadReplay(playReplayFile_.GetText());
    // A played replay always leads back to the title scene, whatever setnextscene gave.
    nextScene_ = kTitleScene;
  }
  if (Services().playerStatus != nullptr) Services().playerStatus->NewStage();
  // Play time starts at 350; FinishSetUp also clears the stage variables and stops all sounds.
  FinishSetUp(350);
}

// Wires every pool in kSetUpOrder to this stage and its draw list, then loads the sound list,
// reserves the image list and pushes the loading sub-scene. Each table service is skipped when it
// is null.
void CStageScene::SetUpPoolsAndLists() {
  for (ObjectFamily family : kSetUpOrder) {
    CObjectManager& pool = Pool(family);
    pool.SetDrawList(&drawList_);
    pool.SetStage(this);
    pool.SetFamilyFlags(kFamilyPoolFlags[family]);
    const EString& name = typeFileNames_[SlotOf(family)];
    if (!name.IsEmpty()) pool.LoadTypes(name.GetText());
  }
  if (Services().soundTable != nullptr) Services().soundTable->LoadList(soundLoadListName_.GetText());
  if (Services().imageTable != nullptr)
    Services().imageTable->ReserveList(imageLoadListName_.GetText());
  if (Services().sceneManager != nullptr)
    Services().sceneManager->PushSubScene(kLoadingSceneNumber, this);
}

void CStageScene::FinishSetUp(int32_t playTimeStart) {
  if (Services().gameParameters != nullptr) Services().gameParameters->ClearStageVariables();
  playTimeStart_ = playTimeStart;
  if (Services().soundTable != nullptr) Services().soundTable->StopAll();
}

// Keeps one int32 array per position, each one lines long. A new length frees the old arrays,
// while the same length reuses them. A failed allocation frees every array and returns false. Zero
// lines allocates nothing and returns true. Any arrays present are zeroed, so cells the file does
// not supply read as empty.
bool CStageScene::AllocateMap(uint32_t lines) {
  if (lines != allocatedLines_) FreeMap();
  // Testing cells_[0] alone is enough, because the failure path frees all the arrays together.
  if (cells_[0] == nullptr && lines > 0) {
    for (int32_t*& cells : cells_) {
      cells = static_cast<int32_t*>(yamHeapAllocate(nullptr, sizeof(int32_t) * lines, 0));
      if (cells == nullptr) {
        FreeMap();
        return false;
      }
    }
    allocatedLines_ = lines;
  }
  for (int32_t* cells : cells_)
    if (cells != nullptr) std::memset(cells, 0, sizeof(int32_t) * lines);
  return true;
}

// Nulls every pointer and the length, so that AllocateMap and GetCell treat the map as absent.
void CStageScene::FreeMap() {
  for (int32_t*& cells : cells_) {
    yamHeapFree(nullptr, cells, 0);
    cells = nullptr;
  }
  allocatedLines_ = 0;
}

// A line or position out of range, or a missing array, reads as 0, the value CreateMapObjects
// treats as an empty cell.
int32_t CStageScene::GetCell(uint32_t line, int position) const {
  if (line >= mapLength_ || position < 0 || position >= kMapPositions) return 0;
  return cells_[position] != nullptr ? cells_[position][line] : 0;
}

// The file holds a 4-byte little-endian line count followed by kMapPositions little-endian int32
// cells per line, with each line's positions stored one after another. Returns 1 when the length
// cannot be used, otherwise 0.
int CStageScene::LoadMap(const char* path) {
  ERawFile file;
  // A failed open is reported here, and it also leaves lengthRead false, so the length error is
  // shown after it.
  if (file.Open(path, kFileOpenData) != 0) ShowOpenFailure(path);
  uint8_t bytes[4];
  const bool lengthRead = file.IsOpen() && file.Read(bytes, 4) == 4;
  // Little-endian: the bytes 10 00 00 00 give 16 lines.
  const uint32_t lines = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                         static_cast<uint32_t>(bytes[2]) << 16 |
                         static_cast<uint32_t>(bytes[3]) << 24;
  // A length beyond the limit is refused like one that cannot be read: its
  // world would not be addressable.
  if (!lengthRead || lines > kMaxMapLines || !AllocateMap(lines)) {
    ShowPlainError(EString(path) + EString::FromUtf8(kMapLengthFailed), platform::kMbIconError);
    return 1;
  }
  // mapLength_ is set only after the allocation has succeeded, so GetCell's bound matches the
  // arrays.
  mapLength_ = lines;
  // The world height is one cell per line plus one active height, so 100 lines give kMapCellPixels
  // * 100 + 480.
  SetGeometry(kBoxWidth, kBoxHeight, kActiveWidth, kActiveHeight, kBoxWidth,
              kMapCellPixels * static_cast<int32_t>(lines) + kActiveHeight);
  const uint64_t expected = 4 + 4ull * kMapPositions * lines;
  // A wrong size is only a warning; loading goes on with whatever cells the file has.
  if (file.GetLength() != expected) ShowPlainError(EString::FromUtf8(kSizeMismatch), 0);

  // Cells past the last line have no place in the map and are not read.
  const uint64_t cellCount = static_cast<uint64_t>(kMapPositions) * lines;
  for (uint64_t k = 0; k < cellCount; ++k) {
    uint8_t cell[4];
    // A short file stops the reading, and the cells left unread stay 0.
    if (file.Read(cell, 4) != 4) break;
    const auto value = static_cast<int32_t>(
        static_cast<uint32_t>(cell[0]) | static_cast<uint32_t>(cell[1]) << 8 |
        static_cast<uint32_t>(cell[2]) << 16 | static_cast<uint32_t>(cell[3]) << 24);
    // Cell k belongs to position k % kMapPositions and line k / kMapPositions.
    cells_[k % kMapPositions][k / kMapPositions] = value;
  }
  CreateMapObjects();
  return 0;
}

// Only the low 16 bits (the type) and bits 16 to 23 (the code) of a cell are used.
void CStageScene::CreateMapObjects() {
  for (uint32_t line = 0; line < mapLength_; ++line) {
    for (int position = 0; position < kMapPositions; ++position) {
      const auto cell = static_cast<uint32_t>(cells_[position][line]);
      if (cell == 0) continue;
      const auto type = static_cast<int32_t>(cell & kCellTypeMask);
      const auto code = static_cast<int32_t>((cell >> 16) & 0xFF);
      const int32_t x = kMapLeft + kMapCellPixels / 2 + kMapCellPixels * position;
      const int32_t y = kMapTop + kMapCellPixels / 2 + kMapCellPixels * static_cast<int32_t>(line);
      if (code == kFamilyCodeMapChip) {
        CObjectManager& pool = Pool(kFamilyMo);
        // A map chip takes its sprite from setmcspriteid and its type as its channel; a null
        // result from GetObject is skipped.
        if (CGameObject* chip = pool.GetObject(pool.Create(type, x, y, 0, 0))) {
          chip->spriteId = mapChipSprite_;
          chip->channel = static_cast<int16_t>(type);
        }
      } else if (code == kFamilyCodeEnemy || code == kFamilyCodeEnemyKind3) {
        CObjectManager& pool = Pool(kFamilyEc);
        CGameObject* enemy = pool.GetObject(pool.Create(type, x, y, 0, 0));
        // Code 3 creates an ordinary enemy and then sets its kind to 3.
        if (enemy != nullptr && code == kFamilyCodeEnemyKind3) enemy->kind = 3;
      } else if (code == kFamilyCodeItem) {
        Pool(kFamilyIt).Create(type, x, y, 0, 0);
      }
    }
  }
}

// Returns the pool's index for the new object, which is what GetObject takes.
int32_t CStageScene::Spawn(ObjectFamily family, int32_t type, int32_t x, int32_t y,
                           int32_t channel) {
  return Pool(family).Create(type, x, y, 0, channel);
}

// playerIndex_ comes from PlacePlayer's Create call on the kFamilySc pool.
CGameObject* CStageScene::GetPlayer() const {
  return objectManagers_[kFamilySc].GetObject(playerIndex_);
}

// Gives y as tenths of a cell below the top of the active area, using wrapping arithmetic; with a
// top of 240, y = 240 + kMapCellPixels gives 10.
int32_t CStageScene::TenthsFromTop(int32_t y) const {
  const int32_t top = (GetBoxHeight() - GetActiveHeight()) / 2;
  return geometry::WrapMultiply(geometry::WrapSubtract(y, top), 10) / kMapCellPixels;
}

int CStageScene::PlacePlayer(int32_t x, int32_t y, int32_t character) {
  SetCamera(geometry::ToFixed(x), geometry::ToFixed(y));
  CPlayerStatus* status = Services().playerStatus;
  if (status != nullptr) status->character = character;
  character_ = character;
  // The player is created with 128 as Create's fourth argument, where other objects use 0.
  playerIndex_ = Pool(kFamilySc).Create(character, x, y, 128, 0);
  CGameObject* player = GetPlayer();
  if (status != nullptr) {
    const int32_t levelLife = status->LevelLife();
    if (player != nullptr) {
      player->life = levelLife;
      player->maxLife = levelLife;
    }
    // publishedPlayer_ remembers what this scene gave the status, so the destructor clears only
    // its own player.
    status->player = player;
    publishedPlayer_ = player;
    powerDisplayIndex_ = Spawn(kFamilyEf, status->Tuning(game_table::kPowerDisplay + character), 0, 0);
  }
  powerDisplayTimer_ = 0;
  if (CGameParameters* parameters = Services().gameParameters) {
    // Only routes 0 and 1 index recordScore; -1 stands for a missing status.
    const int32_t route = status != nullptr ? status->route : -1;
    // Before a route is chosen (a stage warped to) there is no record slot.
    parameters->currentRecord = route >= 0 && route < 2 ? parameters->recordScore[route] : 0;
  }
  // openingEffect_ adds effect type 4 at (300, 300).
  if (openingEffect_) Spawn(kFamilyEf, 4, 300, 300);
  return 0;
}

CScene* CreateStageScene(const SceneCatalogueEntry& entry) {
  return new CStageScene(entry.dataFile.c_str(), entry.playerCharacter);
}
