#include "game/scene/scene_manager.h"

#include <string>

#include "game/scene/scene.h"
#include "game/scene/scene_catalogue.h"
#include "platform/codepage.h"
#include "platform/message_box.h"

CSceneManager::~CSceneManager() { DeleteAllScenes(); }

void CSceneManager::Reset() {
  DeleteAllScenes();
  ClearQueue();
  application_ = nullptr;
  frameBuffer_ = nullptr;
  currentScene_ = nullptr;
  currentNumber_ = kNoSceneNumber;
}

int CSceneManager::PushScene(int32_t number) {
  if (static_cast<uint32_t>(number) > static_cast<uint32_t>(kLastSceneNumber)) return 1;
  queue_.push_back(number);
  return 0;
}

// A number that gives no scene (outside the catalogue, a kind without a
// factory, or a factory that fails) would leave the frame loop running with
// nothing to update or draw. The number is reported to the player and the
// game ends instead: the queue is emptied and every scene ended.
int CSceneManager::CreateNextScene() {
  if (queue_.empty()) return 1;
  const int32_t number = queue_.front();
  queue_.pop_front();

  CScene* scene = CreateCatalogueScene(number);
  if (scene == nullptr) {
    Notify(SceneEvent::kMissing, number);
    ReportMissingScene(number);
    ClearQueue();
    EndAllScenes();
    return 1;
  }

  scenes_.push_front(scene);
  scene->SetNumber(number);
  scene->SetInitialized(0);
  scene->SetAlive(1);
  scene->SetVisible(1);
  scene->SetActive(1);
  scene->SetBelow(nullptr);
  scene->SetAbove(nullptr);
  scene->SetApplication(application_);
  scene->SetFrameBuffer(frameBuffer_);
  currentNumber_ = number;
  currentScene_ = scene;
  Notify(SceneEvent::kCreated, number);
  return 0;
}

int CSceneManager::PushSubScene(int32_t number, CScene* parent) {
  queue_.push_front(number);
  if (CreateNextScene() != 0) {
    GameOver();
    return 1;
  }
  if (parent != nullptr) {
    parent->SetActive(0);
    parent->SetVisible(0);
    parent->SetAbove(currentScene_);
    currentScene_->SetBelow(parent);
  }
  return 0;
}

int CSceneManager::EndScene(CScene* scene) {
  if (scene == nullptr || scene != currentScene_) return 1;
  MarkEnded(scene);
  if (CScene* below = scene->GetBelow()) {
    currentScene_ = below;
    below->SetAbove(nullptr);
    below->SetVisible(1);
    below->SetActive(1);
    return 0;
  }
  if (CreateNextScene() != 0) {
    GameOver();
    return 1;
  }
  return 0;
}

int CSceneManager::EndAllScenes() {
  for (CScene* scene : scenes_) MarkEnded(scene);
  GameOver();
  return 0;
}

int CSceneManager::ClearQueue() {
  queue_.clear();
  return 0;
}

void CSceneManager::UpdateScenes(const InputRecord& input) {
  // Until the sound table exists the frame step is whatever hook was set.
  if (frameStep_) frameStep_();
  if (currentScene_ == nullptr) return;
  UpdateStack(currentScene_, input);
}

// The scene beneath is stepped first, as the current scene for the moment,
// so that it may end itself; the real current scene is restored after.
void CSceneManager::UpdateStack(CScene* scene, const InputRecord& input) {
  if (CScene* below = scene->GetBelow()) {
    CScene* const current = currentScene_;
    currentScene_ = below;
    UpdateStack(below, input);
    currentScene_ = current;
  }
  if (scene->IsInitialized() == 0) {
    // A new scene only initialises in its first step.
    scene->SetInitialized(1);
    scene->Initialize();
  } else if (scene->IsActive() != 0) {
    scene->Update(scene->GetAbove() == nullptr, input);
    // A scene it pushed on top of itself is initialised in this same step:
    // its number was at the front of the queue and it was created at once.
    CScene* above = scene->GetAbove();
    if (above != nullptr && above == currentScene_ && above->IsInitialized() == 0) {
      above->SetInitialized(1);
      above->Initialize();
    }
  }
}

void CSceneManager::DrawScenes() {
  if (currentScene_ != nullptr) DrawStack(currentScene_);
}

void CSceneManager::DrawStack(CScene* scene) {
  if (CScene* below = scene->GetBelow()) DrawStack(below);
  if (scene->IsInitialized() != 0 && scene->IsVisible() != 0) scene->Draw();
}

void CSceneManager::CollectScenes() {
  bool deleted = true;
  while (deleted) {
    deleted = false;
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
      if ((*it)->IsAlive() != 0) continue;
      CScene* const scene = *it;
      scenes_.erase(it);
      DeleteScene(scene);
      deleted = true;
      break;
    }
  }
}

void CSceneManager::ReportMissingScene(int32_t number) {
  const std::string text = std::to_string(number) + "番のシーンは存在しません";
  platform::ShowMessageBox(platform::Utf8ToAnsi(text).c_str(), "error", platform::kMbOk);
}

// A deleted scene leaves no pointer behind in the scenes that remain.
void CSceneManager::DeleteScene(CScene* scene) {
  for (CScene* other : scenes_) {
    if (other->GetBelow() == scene) other->SetBelow(nullptr);
    if (other->GetAbove() == scene) other->SetAbove(nullptr);
  }
  if (currentScene_ == scene) currentScene_ = nullptr;
  delete scene;
}

void CSceneManager::DeleteAllScenes() {
  while (!scenes_.empty()) {
    CScene* const scene = scenes_.front();
    scenes_.pop_front();
    DeleteScene(scene);
  }
}

void CSceneManager::GameOver() {
  currentScene_ = nullptr;
  currentNumber_ = kNoSceneNumber;
}

void CSceneManager::MarkEnded(CScene* scene) {
  if (scene->IsAlive() != 0) Notify(SceneEvent::kEnded, scene->GetNumber());
  scene->SetAlive(0);
}

void CSceneManager::Notify(SceneEvent event, int32_t number) {
  if (sceneEventHook_) sceneEventHook_(event, number);
}
