#include "game/scenes/register_scenes.h"

#include "game/scenes/closing_picture_scene.h"
#include "game/scenes/key_assign_scene.h"
#include "game/scenes/loading_scene.h"
#include "game/scenes/scene_catalogue.h"
#include "game/scenes/title_scene.h"

void RegisterGameScenes() {
  RegisterSceneFactory(SceneKind::Loading, &CreateLoadingScene);
  RegisterSceneFactory(SceneKind::Title, &CreateTitleScene);
  RegisterSceneFactory(SceneKind::KeyAssign, &CreateKeyAssignScene);
  RegisterSceneFactory(SceneKind::ExpEnd, &CreateExpEndScene);
}
