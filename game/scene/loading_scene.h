#pragma once
// The loading scene (9999): shows the loading picture (image 4) while the
// image table loads the reserved set one picture per frame, then ends and
// lets the scene beneath it go on.
#include "game/scene/scene.h"
#include "game/scene/scene_catalogue.h"

inline constexpr int32_t kLoadingSceneNumber = 9999;
inline constexpr int32_t kLoadingImageId = 4;

class CLoadingScene : public CScene {
 public:
  // Loads the loading picture at once.
  CLoadingScene();

  int Initialize() override { return 0; }
  int Release() override { return 0; }
  // The loading picture at (0, 0), flushed.
  int Draw() override;
  // One picture of the reserved set; ends the scene once the set is done.
  int Update(bool uncovered, const InputRecord& input) override;
};

CScene* CreateLoadingScene(const SceneCatalogueEntry& entry);
