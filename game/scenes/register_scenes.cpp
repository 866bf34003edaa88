#include "game/scenes/register_scenes.h"

#include "game/scenes/continue_scene.h"
#include "game/scenes/loading_scene.h"
#include "game/scenes/pause_scene.h"
#include "game/scenes/scene_catalogue.h"

void RegisterGameScenes() {
  RegisterSceneFactory(SceneKind::Loading, &CreateLoadingScene);
  RegisterSceneFactory(SceneKind::Pause, &CreatePauseScene);
  RegisterSceneFactory(SceneKind::Continue, &CreateContinueScene);
}
