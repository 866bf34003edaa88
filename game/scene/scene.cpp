/*
 * Gives each scene its eight object pools, each wired to the scene and its draw list, loads object
 * type files into them, and feeds the scene's state into a digest.
 */
#include "game/scene/scene.h"

#include "game/objects/object_state_hash.h"

CScene::CScene() {
  for (int family = 0; family < kFamilyCount; ++family) {
    CObjectManager& manager = objectManagers_[family];
    manager.SetStage(this);
    manager.SetDrawList(&drawList_);
    manager.SetFamilyFlags(kFamilyPoolFlags[family]);
  }
}

CScene::~CScene() {
  // The objects go before the draw list they post to.
  for (CObjectManager& manager : objectManagers_) manager.Clear();
}

CObjectManager* CScene::GetObjectManager(int family) {
  return family >= 0 && family < kFamilyCount ? &objectManagers_[family] : nullptr;
}

void CScene::LoadObjectTypes() {
  // The names are kept in their own order, with ea last.
  static constexpr ObjectFamily kFamilyOfSlot[kTypeFileCount] = {
      kFamilySc, kFamilySb, kFamilyEc, kFamilyEb, kFamilyMo, kFamilyIt, kFamilyEf, kFamilyEa};
  for (int slot = 0; slot < kTypeFileCount; ++slot) {
    const EString& name = typeFileNames_[slot];
    // The slot order differs from the pool order, so kFamilyOfSlot maps each slot to its family:
    // slot 7 holds the ea file and loads into kFamilyEa's pool. Empty names are skipped.
    if (!name.IsEmpty()) objectManagers_[kFamilyOfSlot[slot]].LoadTypes(name.GetText());
  }
}

void CScene::SetFrameBuffer(CGameFrameBuffer* frameBuffer) {
  frameBuffer_ = frameBuffer;
  // The draw list gets the same buffer, so the scene and its draw list always target one frame
  // buffer.
  drawList_.SetFrameBuffer(frameBuffer);
}

void CScene::HashState(StateHash& hash) {
  // The order of these calls fixes the digest, so reordering or adding a member changes every hash
  // value compared against it.
  hash.Add(number_);
  hash.Add(frameCounter_);
  hash.Add(initialized_);
  hash.Add(alive_);
  hash.Add(visible_);
  hash.Add(active_);
  hash.Add(nextScene_);
  for (const CObjectManager& pool : objectManagers_) HashPool(hash, pool);
}
