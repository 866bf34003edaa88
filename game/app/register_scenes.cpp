#include "game/app/register_scenes.h"

#include "game/scene/loading_scene.h"
#include "game/scene/scene_catalogue.h"

void RegisterGameScenes() { RegisterSceneFactory(SceneKind::Loading, &CreateLoadingScene); }
