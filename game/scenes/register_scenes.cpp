#include "game/scenes/register_scenes.h"

#include "game/scenes/closing_picture_scene.h"
#include "game/scenes/key_assign_scene.h"
#include "game/scenes/loading_scene.h"
#include "game/scenes/scene_catalogue.h"
#include "game/scenes/title_scene.h"

namespace {
// A kind that already has a factory keeps it: a test that puts a scene of
// its own in place before the game starts runs with that scene.
void RegisterIfMissing(SceneKind kind, SceneFactory factory) {
  if (GetSceneFactory(kind) == nullptr) RegisterSceneFactory(kind, factory);
}
}  // namespace

void RegisterGameScenes() {
  RegisterIfMissing(SceneKind::Loading, &CreateLoadingScene);
  RegisterIfMissing(SceneKind::Title, &CreateTitleScene);
  RegisterIfMissing(SceneKind::KeyAssign, &CreateKeyAssignScene);
  RegisterIfMissing(SceneKind::ExpEnd, &CreateExpEndScene);
}
