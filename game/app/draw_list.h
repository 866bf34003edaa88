#pragma once
// A scene's list of draw requests for one frame, flushed into the frame
// buffer sorted by key. The requests themselves come with the renderer;
// for now the list only knows its frame buffer.

class CGameFrameBuffer;

class CDrawList {
 public:
  CDrawList() = default;
  CDrawList(const CDrawList&) = delete;
  CDrawList& operator=(const CDrawList&) = delete;

  void SetFrameBuffer(CGameFrameBuffer* frameBuffer) { frameBuffer_ = frameBuffer; }
  CGameFrameBuffer* GetFrameBuffer() const { return frameBuffer_; }
  int GetCount() const { return 0; }
  // Draws and frees every queued request.
  void DrawAll() {}

 private:
  CGameFrameBuffer* frameBuffer_ = nullptr;
};
