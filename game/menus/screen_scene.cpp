/*
 * Serves the scenes that show one fixed screen. SetUpScreen prepares the camera and the effect
 * pool, and AdvanceEffects and RemoveDeadEffects bracket each frame's update. The three music
 * helpers share musicVolume_, and the draw helpers queue requests into drawList_ for the scene's
 * Draw to flush.
 */
#include "game/menus/screen_scene.h"

#include "game/frame/services.h"
#include "game/resources/sound_table.h"

namespace {
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
}  // namespace

void CScreenScene::SetUpScreen(const char* effectTypeFile) {
  SetGeometry(kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, kScreenWidth,
              kScreenHeight);
  // Camera coordinates are scaled by 256, so the centre (320, 240) is passed as (81920, 61440).
  SetCamera(kScreenWidth / 2 * 256, kScreenHeight / 2 * 256);
  CObjectManager& effects = Effects();
  effects.SetDrawList(&drawList_);
  effects.SetStage(this);
  effects.SetFamilyFlags(kFamilyPoolFlags[kFamilyEf]);
  effects.LoadTypes(effectTypeFile);
}

CGameObject* CScreenScene::CreateEffect(int32_t type, int32_t x, int32_t y, int32_t channel) {
  return Effects().GetObject(Effects().Create(type, x, y, 0, channel));
}

void CScreenScene::AdvanceEffects() {
  Effects().UpdateAreaFlags();
  Effects().UpdateAll();
}

void CScreenScene::RemoveDeadEffects() {
  Effects().EndAll();
  Effects().KillDead();
  Effects().Recycle();
}

void CScreenScene::StartMusic() {
  musicVolume_ = 1.0f;
  if (CSoundTable* sounds = Services().soundTable) {
    sounds->PlayMusic(musicId_);
    sounds->SetVolume(musicId_, musicVolume_);
  }
}

void CScreenScene::FadeMusic() {
  musicVolume_ -= 0.02f;
  if (musicVolume_ < 0.0f) musicVolume_ = 0.0f;
  if (CSoundTable* sounds = Services().soundTable) sounds->SetVolume(musicId_, musicVolume_);
}

void CScreenScene::StopMusic() {
  if (CSoundTable* sounds = Services().soundTable) sounds->Stop(musicId_);
}

void CScreenScene::DrawNumber(int32_t image, const CDrawRect* cells, uint32_t value,
                              int32_t unitsX, int32_t y, int32_t step, int32_t fixedDigits,
                              uint32_t key) {
  int32_t x = unitsX;
  // With fixedDigits 0 the loop runs while value is nonzero, but at least once: 305 draws 5, 0 and
  // 3 at unitsX, unitsX - step and unitsX - 2 step, and 0 draws a single 0. With fixedDigits 8,
  // 305 draws 00000305, and a ninth digit is never drawn.
  for (int32_t digits = 0; fixedDigits > 0 ? digits < fixedDigits : digits == 0 || value != 0;
       ++digits) {
    drawList_.AddRequest(image, key, x, y, 0, 0, &cells[value % 10], 0, 0xFFFFFF, 0, 0.0, 0.0,
                         0.0, 0, 1.0, 1.0, 1.0, nullptr, 0, 0);
    value /= 10;
    x -= step;
  }
}

void CScreenScene::DrawBackground(int32_t image) {
  drawList_.AddRequest(image, 0, 0, 0, 0, 0, nullptr, 0, 0xFFFFFF, 0, 0.0, 0.0, 0.0, 0, 1.0, 1.0,
                       1.0, nullptr, 0, 0);
}
