/*
 * Shows image 4 while the image table works through its reserved set, calling LoadNext once per
 * update, and ends itself once the set is done.
 */
#include "game/scene/loading_scene.h"

#include "game/frame/services.h"
#include "game/resources/image_table.h"
#include "game/scene/scene_manager.h"

CLoadingScene::CLoadingScene() {
  // Load reads the picture at once and marks it resident, so it can be drawn from the first frame.
  if (CImageTable* table = NeedService(Services().imageTable, "imageTable"))
    table->Load(kLoadingImageId);
}

int CLoadingScene::Draw() {
  drawList_.AddRequest(kLoadingImageId, 0, 0, 0, 0, 0, nullptr, 0, 0xFFFFFF, 0, 0.0, 0.0, 0.0, 0,
                       1.0, 1.0, 1.0, nullptr, 0, 0);
  drawList_.DrawAll();
  return 0;
}

int CLoadingScene::Update(bool, const InputRecord&) {
  CImageTable* table = NeedService(Services().imageTable, "imageTable");
  CSceneManager* manager = NeedService(Services().sceneManager, "sceneManager");
  // A missing table ends the scene at once as though loading were complete; without a scene
  // manager the scene stays.
  if ((table == nullptr || table->LoadNext() == 1) && manager != nullptr) manager->EndScene(this);
  return 0;
}

CScene* CreateLoadingScene(const SceneCatalogueEntry&) { return new CLoadingScene; }
