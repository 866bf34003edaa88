#pragma once
// The fixed catalogue that turns a scene number into a scene: which kind of
// scene the number names, the data file that scene reads, and for stages the
// player character it places. Scene kinds register a factory each; the
// scene manager creates scenes only through these factories.
#include <cstdint>
#include <optional>
#include <string>

class CScene;

enum class SceneKind : int {
  ExpEnd,      // the closing picture
  Story,
  Finale,      // the closing story scene
  Stage,
  BossStage,
  LastBattle,
  Event,
  Title,
  KeyAssign,
  Continue,
  Pause,
  Loading,
};
inline constexpr int kSceneKindCount = static_cast<int>(SceneKind::Loading) + 1;

struct SceneCatalogueEntry {
  int32_t number = 0;
  SceneKind kind = SceneKind::Title;
  // The file the scene is built from (stage setting, script, story scene or
  // object setting file); empty for the loading scene, which reads none.
  std::string dataFile;
  // Event scenes are also handed the event setting file; empty otherwise.
  std::string eventSettingFile;
  // The character a stage places as the player (0, 1 or 2); -1 for the
  // kinds that place none.
  int32_t playerCharacter = -1;
};

// The entry of a scene number, or nothing when the catalogue lacks it.
std::optional<SceneCatalogueEntry> FindSceneCatalogueEntry(int32_t number);

// Builds the scene of one kind for its entry; null when it cannot.
using SceneFactory = CScene* (*)(const SceneCatalogueEntry& entry);

// Sets the factory of a kind (null removes it); returns the one it replaces.
SceneFactory RegisterSceneFactory(SceneKind kind, SceneFactory factory);
void UnregisterSceneFactory(SceneKind kind);
SceneFactory GetSceneFactory(SceneKind kind);

// The new scene of a number, or null when the number is not in the
// catalogue, its kind has no factory or the factory gives nothing.
CScene* CreateCatalogueScene(int32_t number);
