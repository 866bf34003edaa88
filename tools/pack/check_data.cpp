/*
 * Loads a game's data the way the game would and reports every bad reference into a CheckReport.
 * Run first defines the image, sound, sprite and motion tables and decodes the pictures and sounds
 * they list. It then installs the tables as game services and checks scenes from a queue: the
 * title, the scenes the title and stages lead to, scenes named in data files, and every catalogue
 * scene whose file exists. The game's own scene classes load each scene, and the statement rule
 * passes their statements to CheckStatement. That checks ids against the table counts, schedules
 * named scenes and collects object-type references, which CheckLeftBehind checks once the scene's
 * pools exist.
 */
#include "check_data.h"

#include <cstring>
#include <optional>

#include "engine/core/file_object.h"
#include "engine/media/pxl_image.h"
#include "game/events/event_script.h"
#include "game/frame/services.h"
#include "game/menus/story_scene.h"
#include "game/scene/scene_catalogue.h"
#include "game/stages/stage_scene.h"
#include "pack_args.h"

namespace pack {

namespace {

// The effect type file, loaded for ExpEnd screens and for every event scene.
constexpr const char* kEffectTypeFile = "Object\\Obj_EF.txt";
constexpr int32_t kTitle = 9000;
// Where the program itself goes from the title (the routes' stories, key
// assignment, instructions, demonstration) and from every stage (continue,
// pause).
constexpr int32_t kFromTitle[] = {1001, 2001, 9001, 9004, 9991};
constexpr int32_t kFromStage[] = {9002, 9003};
// The instructions scene loads these pictures itself; the loading scene
// shows image 4.
constexpr int32_t kInstructionImages[] = {260, 261, 262, 263, 264, 265, 266, 267};
// Checked once in Run, before any scene.
constexpr int32_t kLoadingImage = 4;
// Every map line has this many cells, checked in CheckStage.
constexpr int kMapPositions = 10;
// Pairs a map family code with the object pool it creates in; codes 1 and 3 both use the enemy
// pool.
constexpr int32_t kMapFamilies[][2] = {{0, kFamilyMo}, {1, kFamilyEc}, {3, kFamilyEc}, {4, kFamilyIt}};

// Keywords whose argument is a file the game opens later.
constexpr const char* kFileKeywords[] = {
    "setsprite",   "setmotion",   "setmapdata",  "setimageload", "setsoundload",
    "setobjm_mo",  "setobjm_sc",  "setobjm_sb",  "setobjm_ec",   "setobjm_eb",
    "setobjm_it",  "setobjm_ef",  "setobjm_ea",  "loadreplay",
};
// Keywords whose argument is a scene number; for the event ones 0 and
// below mean "none".
constexpr const char* kSceneKeywords[] = {"setnextscene"};
constexpr const char* kEventKeywords[] = {"seteventbefore", "seteventafter", "seteventscene",
                                          "seteventmiddle"};

// Only an exact keyword match counts.
bool IsOneOf(const EString& keyword, std::span<const char* const> list) {
  for (const char* entry : list)
    if (keyword.Compare(entry) == 0) return true;
  return false;
}

std::string Path(const EString& path) { return path.GetText(); }

}  // namespace

// Registers OnStatement with this object as its context, so this checker must outlive any loading
// that the report observes.
DataChecker::DataChecker(CheckReport& report) : report_(report) {
  report_.SetStatementRule(&DataChecker::OnStatement, this);
}

// DefineTables must come first: CheckStatement compares ids with the table counts, and the
// services point at these tables.
void DataChecker::Run() {
  DefineTables();
  GameServices services;
  services.imageTable = &images_;
  services.soundTable = &sounds_;
  services.spriteTable = &sprites_;
  services.motionTable = &motions_;
  // Stages start a new stage in the player status and clear the stage
  // variables.
  status_.Initialize(&parameters_);
  services.gameParameters = &parameters_;
  services.playerStatus = &status_;
  // The services stay installed until Run returns, so every scene class built below finds these
  // tables.
  ScopedGameServices installed(services);
  CheckId(kImageListPath, CommandPosition{}, kLoadingImage, images_.GetCount(),
          "image (the loading screen)", kImageListPath);
  Schedule(kTitle, "", CommandPosition{});
  // Scenes the data has files for are checked too, reachable or not.
  for (int32_t number = 0; number < 10000; ++number) {
    const std::optional<SceneCatalogueEntry> entry = FindSceneCatalogueEntry(number);
    if (entry && !entry->dataFile.empty() && Exists(entry->dataFile)) Schedule(number, "", {});
  }
  // CheckScene can schedule more scenes, and those join the back of this same queue.
  while (!queue_.empty()) {
    const int32_t number = queue_.front();
    queue_.pop_front();
    CheckScene(number);
  }
}

// Each SetCurrentFile names the file that problems are charged to. DecodePictures and DecodeSounds
// work on the paths CheckStatement collected, so each one follows the Define of its list.
void DataChecker::DefineTables() {
  report_.SetCurrentFile(kImageListPath);
  images_.Define(kImageListPath);
  DecodePictures();
  report_.SetCurrentFile(kSoundDefinitionPath);
  sounds_.Define(kSoundDefinitionPath);
  DecodeSounds();
  report_.SetCurrentFile(kSpriteListPath);
  sprites_.Define(kSpriteListPath);
  report_.SetCurrentFile(kMotionListPath);
  motions_.Define(kMotionListPath);
}

// A missing picture is reported at its statement and skipped; otherwise the engine's error text is
// reported if it does not decode, and the image is freed either way.
void DataChecker::DecodePictures() {
  for (const Definition& picture : pictures_) {
    ERawFile file;
    if (file.Open(picture.path.c_str(), kFileOpenData) != 0) {
      report_.Add(kImageListPath, picture.at,
                  "the picture '" + ShownPath(picture.path) + "' is missing");
      continue;
    }
    PXLImage image;
    if (const char* error = image.LoadImage(&file, nullptr, nullptr))
      report_.Add(kImageListPath, picture.at,
                  "the picture '" + ShownPath(picture.path) + "' does not decode: " + EngineText(error));
    image.DeleteImage();
  }
}

// Same pattern as DecodePictures, opening each sound the way the game does in decoded mode.
void DataChecker::DecodeSounds() {
  for (const Definition& sound : soundFiles_) {
    ERawFile file;
    if (file.Open(sound.path.c_str(), kFileOpenData) != 0) {
      report_.Add(kSoundDefinitionPath, sound.at,
                  "the sound '" + ShownPath(sound.path) + "' is missing");
      continue;
    }
    TUVSoundStream stream;
    if (const char* error = stream.Open(&file, TUVSoundStream::kModeDecoded))
      report_.Add(kSoundDefinitionPath, sound.at,
                  "the sound '" + ShownPath(sound.path) + "' does not decode: " + EngineText(error));
    stream.Close();
  }
}

// An unknown number is reported against the file that named it. A known one referenced from a file
// is noted as naming that scene's data file. scheduled_ queues each number only once, so the
// continue and pause scenes, which every stage schedules, are checked once.
void DataChecker::Schedule(int32_t number, const std::string& byFile, CommandPosition at) {
  const std::optional<SceneCatalogueEntry> entry = FindSceneCatalogueEntry(number);
  if (!entry) {
    report_.Add(byFile, at,
                "scene " + std::to_string(number) +
                    " does not exist; expected a scene number of the catalogue (0, 1001-1002, "
                    "1101-1110, 1201-1206, 1901-1912, 1991-1992, 2001-2002, 2101-2110, 2201-2206, "
                    "2901-2912, 2991-2992, 3001, 3201, 3901-3902, 3991, 9000-9004, 9009, 9991)");
    return;
  }
  if (!byFile.empty() && !entry->dataFile.empty())
    report_.NoteNamed(entry->dataFile, byFile, at);
  if (scheduled_.insert(number).second) queue_.push_back(number);
}

// The scene kind chooses which files load and which scenes follow.
void DataChecker::CheckScene(int32_t number) {
  const std::optional<SceneCatalogueEntry> entry = FindSceneCatalogueEntry(number);
  if (!entry) return;
  const std::string& file = entry->dataFile;
  // A scene without its file loads nothing else worth checking.
  if (!file.empty() && !Exists(file)) {
    report_.ReportMissing(file.c_str());
    return;
  }
  switch (entry->kind) {
    case SceneKind::ExpEnd:
      CheckScreen(kEffectTypeFile, "DataD\\ExpEnd_ImageLoad.txt", "DataD\\ExpEnd_SoundLoad.txt");
      break;
    case SceneKind::Story:
    case SceneKind::Finale:
      CheckStory(file, entry->kind == SceneKind::Finale);
      break;
    case SceneKind::Stage:
    case SceneKind::BossStage:
    case SceneKind::LastBattle:
      CheckStage(file, entry->playerCharacter);
      for (int32_t next : kFromStage) Schedule(next, "", {});
      break;
    case SceneKind::Event:
      // Only scene 9004, the instructions, needs its eight fixed images checked.
      if (number == 9004)
        for (int32_t id : kInstructionImages)
          CheckId(kImageListPath, {}, id, images_.GetCount(), "image (the instructions)",
                  kImageListPath);
      CheckEvent(file);
      break;
    case SceneKind::Title:
      CheckScreen(file, "DataD\\Title_ImageLoad.txt", "DataD\\Title_SoundLoad.txt");
      for (int32_t next : kFromTitle) Schedule(next, "", {});
      break;
    case SceneKind::KeyAssign:
    case SceneKind::Continue:
    case SceneKind::Pause:
      CheckScreen(file, nullptr, nullptr);
      break;
    case SceneKind::Loading:
      break;
  }
}

// Problems in the type file are charged to that file.
void DataChecker::LoadTypes(CObjectManager& pool, const std::string& path) {
  report_.SetCurrentFile(path);
  pool.LoadTypes(path.c_str());
}

// The effect pool is local and gone once the check ends; a null list means the screen has none.
void DataChecker::CheckScreen(const std::string& typeFile, const char* imageList,
                              const char* soundList) {
  CObjectManager effects;
  LoadTypes(effects, typeFile);
  if (imageList != nullptr) {
    report_.SetCurrentFile(imageList);
    images_.ReserveList(imageList);
  }
  if (soundList != nullptr) {
    report_.SetCurrentFile(soundList);
    sounds_.LoadList(soundList);
  }
}

// Clearing typeReferences_ means only the references this scene's file made are checked against
// its pools.
void DataChecker::CheckStory(const std::string& path, bool finale) {
  report_.SetCurrentFile(path);
  typeReferences_.clear();
  if (finale) {
    CFinaleScene scene(path.c_str());
    scene.LoadSetting(path.c_str());
    CheckLeftBehind(scene);
  } else {
    CStoryScene scene(path.c_str());
    scene.LoadSetting(path.c_str());
    CheckLeftBehind(scene);
  }
}

// Each reference checks against the pool of its own family in this scene, using the item or effect
// type file for the message.
void DataChecker::CheckLeftBehind(CScene& scene) {
  for (const TypeReference& reference : typeReferences_) {
    if (reference.type.value < 0) continue;  // none (a stage title below 0 shows none)
    const bool item = reference.family == kFamilyIt;
    CheckId(reference.file, reference.type.at, reference.type.value,
            scene.GetObjectManager(reference.family)->GetTypeCount(),
            item ? "item type" : "effect type", item ? "Object\\Obj_IT.txt" : "Object\\Obj_EF.txt");
  }
  typeReferences_.clear();
}

// Each map cell packs a family code in bits 16-23 and a type in the low 16 bits, so 0x00030005 is
// enemy code 3, type 5. Zero means an empty cell. Positions are reported one-based.
void DataChecker::CheckStage(const std::string& path, int32_t character) {
  report_.SetCurrentFile(path);
  typeReferences_.clear();
  CStageScene stage(path.c_str(), character);
  stage.LoadSetting(path.c_str());
  CheckLeftBehind(stage);
  // Each map cell names an object type of its family's pool.
  const std::string map = Path(stage.GetMapFileName());
  for (uint32_t line = 0; line < stage.GetMapLength(); ++line) {
    for (int position = 0; position < kMapPositions; ++position) {
      const auto cell = static_cast<uint32_t>(stage.GetCell(line, position));
      if (cell == 0) continue;
      const int32_t code = static_cast<int32_t>(cell >> 16 & 0xFF);
      const int32_t type = static_cast<int32_t>(cell & 0xFFFF);
      const CommandPosition at{line + 1, static_cast<uint32_t>(position) + 1};
      bool known = false;
      for (const auto& [familyCode, family] : kMapFamilies) {
        if (familyCode != code) continue;
        known = true;
        const int32_t count = stage.GetObjectManager(family)->GetTypeCount();
        // A 16-bit field is never negative, so only the upper bound is checked.
        if (type >= count)
          report_.Add(map, at,
                      "map line " + std::to_string(line) + ", position " + std::to_string(position) +
                          ": object type " + std::to_string(type) +
                          " is not defined; its type file defines 0 to " + std::to_string(count - 1));
      }
      if (!known)
        report_.Add(map, at,
                    "map line " + std::to_string(line) + ", position " + std::to_string(position) +
                        ": family code " + std::to_string(code) +
                        " creates nothing; expected 0 (map chip), 1 or 3 (enemy) or 4 (item)");
    }
  }
}

// The effect type count must be known before the script's ObjectCreate statements are checked. If
// the script fails to load, nothing more is checked.
void DataChecker::CheckEvent(const std::string& path) {
  CObjectManager effects;
  LoadTypes(effects, kEffectTypeFile);
  const int32_t effectTypes = effects.GetTypeCount();
  report_.SetCurrentFile(path);
  CEventScript script;
  if (script.Load(path.c_str()) != 0) return;
  EventStatement statement;
  while (script.ReadNext(statement)) {
    const CommandPosition at = script.PositionOf(statement.start);
    switch (statement.command) {
      case EventCommand::PlayBgm:
      case EventCommand::StopBgm:
      case EventCommand::PlaySound:
      case EventCommand::StopSound:
      case EventCommand::SetVolume:
      case EventCommand::SetVolumeChange:
        CheckId(path, at, statement.arguments[0], sounds_.GetCount(), "sound",
                kSoundDefinitionPath);
        break;
      case EventCommand::ObjectCreate:
        CheckId(path, at, statement.arguments[1], effectTypes, "effect type", kEffectTypeFile);
        break;
      case EventCommand::SetNextScene:
        Schedule(statement.arguments[0], path, at);
        break;
      default:
        break;
    }
    // Statements after EndScript are not checked.
    if (statement.command == EventCommand::EndScript) break;
  }
}

// Valid ids run from 0 to count-1: with count 5, id 7 is reported as "defines 0 to 4", and with
// count 0 as "defines none".
bool DataChecker::CheckId(const std::string& file, CommandPosition at, int32_t id, int32_t count,
                          const char* what, const char* definedBy) {
  if (id >= 0 && id < count) return true;
  report_.Add(file, at,
              std::string(what) + " " + std::to_string(id) + " is not defined; " +
                  ShownPath(definedBy) +
                  (count > 0 ? " defines 0 to " + std::to_string(count - 1) : " defines none"));
  return false;
}

bool DataChecker::Exists(const std::string& path) const {
  ERawFile file;
  return file.Open(path.c_str(), kFileOpenData) == 0;
}

// self is the pointer registered in the constructor.
void DataChecker::OnStatement(void* self, const EStreamWideString& arguments,
                              const CommandFileContext& context) {
  static_cast<DataChecker*>(self)->CheckStatement(arguments, context);
}

// Works on a copy of the stream, so the caller's arguments stay unread. It reads count
// comma-separated integers, each with its own position for reports.
std::vector<DataChecker::Argument> DataChecker::ReadArguments(const EStreamWideString& arguments,
                                                              const CommandFileContext& context,
                                                              int count) {
  EStreamWideString text(arguments);
  std::vector<Argument> values;
  for (int i = 0; i < count; ++i) {
    text.SkipSpace();
    const CommandPosition at = context.PositionOf(text.GetPosition());
    values.push_back(Argument{text.GetInteger32(0), at});
    text.SkipOneOf(u",");
  }
  return values;
}

void DataChecker::CheckStatement(const EStreamWideString& arguments,
                                 const CommandFileContext& context) {
  const EString& keyword = context.GetKeyword();
  const std::string file = Path(context.GetPath());
  auto word = [&]() {
    EStreamWideString text(arguments);
    text.SkipSpace();
    const CommandPosition at = context.PositionOf(text.GetPosition());
    return Definition{EString(text.GetWord()).GetText(), at};
  };
  auto first = [&]() { return ReadArguments(arguments, context, 1)[0]; };

  // A max statement starts a list over, so only the most recent list's entries are decoded.
  if (keyword.Compare("setimagemax") == 0) pictures_.clear();
  if (keyword.Compare("setsoundmax") == 0) soundFiles_.clear();
  // Entries beyond the table's count are not collected, so they are never decoded.
  if (keyword.Compare("setimage") == 0 && static_cast<int32_t>(pictures_.size()) < images_.GetCount())
    pictures_.push_back(word());
  if (keyword.Compare("setsound") == 0 && static_cast<int32_t>(soundFiles_.size()) < sounds_.GetCount())
    soundFiles_.push_back(word());
  if (IsOneOf(keyword, kFileKeywords)) {
    const Definition named = word();
    report_.NoteNamed(named.path, file, named.at);
  }
  if (IsOneOf(keyword, kSceneKeywords)) {
    const Argument scene = first();
    Schedule(scene.value, file, scene.at);
  }
  // Event scenes of 0 or below mean none and are not scheduled.
  if (IsOneOf(keyword, kEventKeywords)) {
    const Argument scene = first();
    if (scene.value > 0) Schedule(scene.value, file, scene.at);
  }

  // References into the tables defined before.
  if (keyword.Compare("setplaneid") == 0) {
    const Argument image = first();
    if (image.value != kNoImageId)
      CheckId(file, image.at, image.value, images_.GetCount(), "image", kImageListPath);
  } else if (keyword.Compare("setrectnum") == 0) {
    // Stays set across later files until the next setrectnum, and bounds every following
    // setchannel.
    rectCount_ = first().value;
  } else if (keyword.Compare("setchannel") == 0) {
    const int32_t cells = first().value;
    // values[0] is the cell count and values[1] is not checked; cells follow from index 2. With
    // setrectnum 4, a cell of 5 is reported.
    if (cells > 0 && cells < 255) {
      const std::vector<Argument> values = ReadArguments(arguments, context, 2 + cells);
      for (int i = 2; i < 2 + cells; ++i)
        if (values[i].value < 0 || values[i].value >= rectCount_)
          report_.Add(file, values[i].at,
                      "cell " + std::to_string(values[i].value) +
                          " does not exist; #setrectnum gives cells 0 to " +
                          std::to_string(rectCount_ - 1));
    }
  } else if (keyword.Compare("setbase") == 0) {
    const std::vector<Argument> values = ReadArguments(arguments, context, 3);
    // Negative motion or sprite ids mean none.
    if (values[1].value >= 0)
      CheckId(file, values[1].at, values[1].value, motions_.GetCount(), "motion", kMotionListPath);
    if (values[2].value >= 0)
      CheckId(file, values[2].at, values[2].value, sprites_.GetCount(), "sprite", kSpriteListPath);
  } else if (keyword.Compare("setbgimageid") == 0 || keyword.Compare("setbgimage") == 0) {
    const Argument image = first();
    CheckId(file, image.at, image.value, images_.GetCount(), "image", kImageListPath);
  } else if (keyword.Compare("setbgmusicid") == 0) {
    const Argument music = first();
    if (music.value >= 0)
      CheckId(file, music.at, music.value, sounds_.GetCount(), "sound", kSoundDefinitionPath);
  } else if (keyword.Compare("setetc") == 0) {
    const std::vector<Argument> values = ReadArguments(arguments, context, 5);
    // These types cannot be checked yet; CheckLeftBehind does it once the scene has loaded its
    // pools.
    typeReferences_.push_back({file, values[2], kFamilyIt});
    typeReferences_.push_back({file, values[3], kFamilyEf});
    typeReferences_.push_back({file, values[4], kFamilyEf});
  } else if (keyword.Compare("setstagetitleid") == 0) {
    typeReferences_.push_back({file, first(), kFamilyEf});
  } else if (keyword.Compare("setmcspriteid") == 0) {
    const Argument sprite = first();
    CheckId(file, sprite.at, sprite.value, sprites_.GetCount(), "sprite", kSpriteListPath);
  }
}

}  // namespace pack
