/*
 * A scene's frame buffer is also handed to its draw list.
 */
#include "game/scenes/scene.h"

CScene::CScene() = default;

CScene::~CScene() = default;

void CScene::SetFrameBuffer(CGameFrameBuffer* frameBuffer) {
  frameBuffer_ = frameBuffer;
  drawList_.SetFrameBuffer(frameBuffer);
}
