#pragma once
// The one scene manager: a queue of scene numbers waiting to be created and
// the list of scenes not yet deleted. Scenes hand it numbers and end
// themselves; it creates the next scene from the catalogue, steps and draws
// the current scene (a suspended scene beneath it first) and deletes ended
// scenes. Its current number turns -1 when no scene is left: the game is over.
#include <cstdint>
#include <functional>
#include <list>
#include <utility>

#include "engine/input/input_record.h"

class CScene;
class CGameFrameBuffer;
class ENUV_GameApp;

// The largest number the queue accepts.
inline constexpr int32_t kLastSceneNumber = 9999;
// The current number once no scene is left.
inline constexpr int32_t kNoSceneNumber = -1;

// What the scene event hook is told; kMissing: a number taken from the
// queue gave no scene (the game ends).
enum class SceneEvent { kCreated, kEnded, kMissing };

class CSceneManager {
 public:
  CSceneManager() = default;
  // Deletes every scene, ended or not.
  ~CSceneManager();
  CSceneManager(const CSceneManager&) = delete;
  CSceneManager& operator=(const CSceneManager&) = delete;

  // Deletes every scene, empties the queue, forgets the owner and the frame
  // buffer, and leaves no current scene (current number -1).
  void Reset();
  void SetOwner(ENUV_GameApp* application) { application_ = application; }
  void SetFrameBuffer(CGameFrameBuffer* frameBuffer) { frameBuffer_ = frameBuffer; }
  // Run first in every UpdateScenes: the sound table's per-frame step.
  void SetFrameStep(std::function<void()> frameStep) { frameStep_ = std::move(frameStep); }
  // Told of every scene created and every scene ended (--scene-log).
  void SetSceneEventHook(std::function<void(SceneEvent, int32_t)> hook) {
    sceneEventHook_ = std::move(hook);
  }

  // Appends a number to the queue; numbers above 9999 (compared unsigned,
  // so every negative one too) are ignored and give 1.
  int PushScene(int32_t number);
  // Creates the scene of the first queued number and makes it current.
  // Returns 1 when the queue is empty (nothing changes) or when the number
  // gives no scene (the game then ends); 0 otherwise.
  int CreateNextScene();
  // Creates the scene of number at once, ahead of the queue, and suspends
  // parent beneath it. Returns 1 (and the game is over) when nothing could
  // be created.
  int PushSubScene(int32_t number, CScene* parent);
  // Ends the current scene: resumes the scene beneath it, or else creates
  // the next queued scene. Returns 1 for a scene that is not current, and
  // when no scene is left (the game is over).
  int EndScene(CScene* scene);
  // Ends every scene; no current scene, current number -1.
  int EndAllScenes();
  int ClearQueue();

  // One logical frame: the frame step, then the current scene (the
  // suspended ones beneath first) is initialised or updated.
  void UpdateScenes(const InputRecord& input);
  // Draws every initialised, visible scene of the current stack, bottom
  // first.
  void DrawScenes();
  // Deletes the scenes that have ended.
  void CollectScenes();

  int32_t GetCurrentNumber() const { return currentNumber_; }
  CScene* GetCurrentScene() const { return currentScene_; }
  const std::list<int32_t>& GetQueue() const { return queue_; }
  const std::list<CScene*>& GetScenes() const { return scenes_; }
  ENUV_GameApp* GetOwner() const { return application_; }
  CGameFrameBuffer* GetFrameBuffer() const { return frameBuffer_; }

 private:
  void UpdateStack(CScene* scene, const InputRecord& input);
  void DrawStack(CScene* scene);
  void ReportMissingScene(int32_t number);
  void DeleteScene(CScene* scene);
  void DeleteAllScenes();
  void GameOver();
  // Clears the alive flag, telling the hook when the scene was alive.
  void MarkEnded(CScene* scene);
  void Notify(SceneEvent event, int32_t number);

  std::list<int32_t> queue_;
  std::list<CScene*> scenes_;
  ENUV_GameApp* application_ = nullptr;
  int32_t currentNumber_ = kNoSceneNumber;
  CScene* currentScene_ = nullptr;
  CGameFrameBuffer* frameBuffer_ = nullptr;
  // SOUND TABLE: until the sound table exists, its per-frame step is a hook
  // the application sets; empty means no step.
  std::function<void()> frameStep_;
  std::function<void(SceneEvent, int32_t)> sceneEventHook_;
};
