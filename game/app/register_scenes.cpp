#include "game/app/register_scenes.h"

#include "game/events/event_scene.h"
#include "game/menus/closing_picture_scene.h"
#include "game/menus/continue_scene.h"
#include "game/menus/key_assign_scene.h"
#include "game/menus/pause_scene.h"
#include "game/menus/story_scene.h"
#include "game/menus/title_scene.h"
#include "game/scene/loading_scene.h"
#include "game/scene/scene_catalogue.h"
#include "game/stages/boss_stage_scene.h"
#include "game/stages/stage_scene.h"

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
  RegisterIfMissing(SceneKind::Stage, &CreateStageScene);
  RegisterIfMissing(SceneKind::BossStage, &CreateBossStageScene);
  RegisterIfMissing(SceneKind::LastBattle, &CreateLastBattleScene);
  RegisterIfMissing(SceneKind::Pause, &CreatePauseScene);
  RegisterIfMissing(SceneKind::Continue, &CreateContinueScene);
  RegisterIfMissing(SceneKind::Event, &CreateEventScene);
  RegisterIfMissing(SceneKind::Story, &CreateStoryScene);
  RegisterIfMissing(SceneKind::Finale, &CreateFinaleScene);
}
