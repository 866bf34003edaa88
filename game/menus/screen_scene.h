#pragma once
// The base of the scenes that show one fixed 640x480 screen with effect
// objects over it (title, key assignment, closing picture): the screen's
// camera, the effect pool and its two per-frame halves, the scene's music
// and the digit rows they draw numbers with.
#include <cstdint>

#include "game/scene/scene.h"

class CScreenScene : public CScene {
 protected:
  // A 640x480 world seen whole, the camera at its centre, and the effect
  // pool filled from its type file.
  void SetUpScreen(const char* effectTypeFile);

  CObjectManager& Effects() { return objectManagers_[kFamilyEf]; }
  // Creates an effect object; null when it could not be created.
  CGameObject* CreateEffect(int32_t type, int32_t x, int32_t y, int32_t channel = 0);
  // The first half of the effects' frame: area flags, then every update.
  void AdvanceEffects();
  // The second half: end, kill the dead, recycle their slots.
  void RemoveDeadEffects();

  // Starts musicId_ looping at full volume.
  void StartMusic();
  // Lowers the music by 0.02 (not below 0) and applies it.
  void FadeMusic();
  void StopMusic();

  // Draws value with one digit cell per digit (cells[d] of image), the
  // units digit at unitsX and each higher one step pixels to the left.
  // fixedDigits > 0: exactly that many digits, leading zeros shown; 0: the
  // digits the value has (one for 0).
  void DrawNumber(int32_t image, const CDrawRect* cells, uint32_t value, int32_t unitsX,
                  int32_t y, int32_t step, int32_t fixedDigits, uint32_t key);
  // The whole picture at (0, 0) behind everything else.
  void DrawBackground(int32_t image);

  int32_t musicId_ = -1;
  float musicVolume_ = 1.0f;
};

// Sort key of the numbers and labels the screens draw over their objects.
inline constexpr uint32_t kScreenTextKey = 256;
