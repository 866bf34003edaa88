/*
 * Turns a scene number into a catalogue entry by scanning a constant table of number ranges and
 * taking the first range that holds it; that range gives the kind, the data file name, the player
 * character and, for event scenes, the event setting file. A file-scope array keeps one factory
 * per kind, indexed by the kind's enum value. CreateCatalogueScene joins lookup and factory, so a
 * kind's factory must be registered before its numbers can be created.
 */
#include "game/scene/scene_catalogue.h"

#include <array>
#include <cstdio>

namespace {

// Stored as the player character of kinds that place none, matching the entry's default of -1.
constexpr int32_t kNoCharacter = -1;
// Sentinel in firstFileIndex for a range whose prefix is already the whole file name.
constexpr int kFixedName = -1;

// One run of consecutive scene numbers of one kind. A run with a first file
// index names its files prefix + two digits + suffix, counting up from that
// index in number order; a fixed run names its only file by prefix alone.
struct CatalogueRange {
  int32_t first;
  int32_t last;
  SceneKind kind;
  const char* prefix;
  int firstFileIndex;
  const char* suffix;
  int32_t playerCharacter;
};

// The ranges shown do not overlap, so at most one matches a number. Two ranges can share file
// indexes and differ only by suffix: 1001 gives 90_Scene.txt and 1991 gives 90_Script.txt, both in
// DataC.
constexpr CatalogueRange kCatalogue[] = {
    {0, 0, SceneKind::ExpEnd, "DataD\\ExpEnd_ImageLoad.txt", kFixedName, "", kNoCharacter},
    {1001, 1002, SceneKind::Story, "DataC\\", 90, "_Scene.txt", kNoCharacter},
    {1101, 1110, SceneKind::Stage, "DataA\\", 1, "_StageSetting.txt", 0},
    {1201, 1206, SceneKind::BossStage, "DataB\\", 1, "_StageSetting.txt", 0},
    {1901, 1912, SceneKind::Event, "DataC\\", 1, "_Script.txt", kNoCharacter},
    {1991, 1992, SceneKind::Event, "DataC\\", 90, "_Script.txt", kNoCharacter},
    {2001, 2002, SceneKind::Story, "DataC\\", 92, "_Scene.txt", kNoCharacter},
    {2101, 2110, SceneKind::Stage, "DataA\\", 11, "_StageSetting.txt", 1},
    {2201, 2206, SceneKind::BossStage, "DataB\\", 11, "_StageSetting.txt", 1},
    {2901, 2912, SceneKind::Event, "DataC\\", 21, "_Script.txt", kNoCharacter},
    {2991, 2992, SceneKind::Event, "DataC\\", 92, "_Script.txt", kNoCharacter},
    {3001, 3001, SceneKind::Finale, "DataC\\94_Scene.txt", kFixedName, "", kNoCharacter},
    {3201, 3201, SceneKind::LastBattle, "DataB\\LastBattle.txt", kFixedName, "", 2},
    {3901, 3902, SceneKind::Event, "DataC\\", 51, "_Script.txt", kNoCharacter},
    {3991, 3991, SceneKind::Event, "DataC\\", 94, "_Script.txt", kNoCharacter},
    {9000, 9000, SceneKind::Title, "DataD\\Title_ObjectSetting.txt", kFixedName, "", kNoCharacter},
    {9001, 9001, SceneKind::KeyAssign, "DataD\\KeyAssign_ObjectSetting.txt", kFixedName, "",
     kNoCharacter},
    {9002, 9002, SceneKind::Continue, "DataD\\Continue_ObjectSetting.txt", kFixedName, "",
     kNoCharacter},
    {9003, 9003, SceneKind::Pause, "DataD\\Pause_ObjectSetting.txt", kFixedName, "", kNoCharacter},
    {9004, 9004, SceneKind::Event, "DataC\\LectScr.txt", kFixedName, "", kNoCharacter},
    {9009, 9009, SceneKind::Story, "DataC\\EventTestScene.txt", kFixedName, "", kNoCharacter},
    {9991, 9991, SceneKind::Stage, "DataE\\Demonstration.txt", kFixedName, "", 0},
    {9999, 9999, SceneKind::Loading, "", kFixedName, "", kNoCharacter},
};

constexpr const char* kEventSettingFile = "DataC\\EventSetting.txt";

// Value-initialised, so every kind starts with a null factory.
std::array<SceneFactory, kSceneKindCount> g_factories{};

std::string FileNameOf(const CatalogueRange& range, int32_t number) {
  if (range.firstFileIndex == kFixedName) return range.prefix;
  char digits[16];
  // The index counts up from firstFileIndex by the number's distance from the range start: 2903 in
  // 2901-2912 gives 21 + 2 = 23, hence 23_Script.txt; %02d pads the index 2 of 1102 to 02.
  std::snprintf(digits, sizeof digits, "%02d",
                static_cast<int>(range.firstFileIndex + (number - range.first)));
  return std::string(range.prefix) + digits + range.suffix;
}

}  // namespace

std::optional<SceneCatalogueEntry> FindSceneCatalogueEntry(int32_t number) {
  for (const CatalogueRange& range : kCatalogue) {
    if (number < range.first || number > range.last) continue;
    SceneCatalogueEntry entry;
    entry.number = number;
    entry.kind = range.kind;
    entry.dataFile = FileNameOf(range, number);
    // Only event kinds get the event setting file; other entries keep it empty.
    if (range.kind == SceneKind::Event) entry.eventSettingFile = kEventSettingFile;
    entry.playerCharacter = range.playerCharacter;
    return entry;
  }
  return std::nullopt;
}

SceneFactory RegisterSceneFactory(SceneKind kind, SceneFactory factory) {
  SceneFactory& slot = g_factories[static_cast<size_t>(kind)];
  // Copied before the overwrite so the caller gets back the factory it replaced, or null.
  const SceneFactory previous = slot;
  slot = factory;
  return previous;
}

void UnregisterSceneFactory(SceneKind kind) { RegisterSceneFactory(kind, nullptr); }

SceneFactory GetSceneFactory(SceneKind kind) { return g_factories[static_cast<size_t>(kind)]; }

CScene* CreateCatalogueScene(int32_t number) {
  const std::optional<SceneCatalogueEntry> entry = FindSceneCatalogueEntry(number);
  if (!entry) return nullptr;
  const SceneFactory factory = GetSceneFactory(entry->kind);
  // A kind without a factory yields null, just as an unknown number does.
  return factory ? factory(*entry) : nullptr;
}
