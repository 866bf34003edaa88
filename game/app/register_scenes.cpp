#include "game/app/register_scenes.h"

#include "game/menus/continue_scene.h"
#include "game/menus/pause_scene.h"
#include "game/scene/loading_scene.h"
#include "game/scene/scene_catalogue.h"
#include "game/stages/stage_scene.h"

void RegisterGameScenes() {
  RegisterSceneFactory(SceneKind::Loading, &CreateLoadingScene);
  RegisterSceneFactory(SceneKind::Stage, &CreateStageScene);
  RegisterSceneFactory(SceneKind::Pause, &CreatePauseScene);
  RegisterSceneFactory(SceneKind::Continue, &CreateContinueScene);
}
