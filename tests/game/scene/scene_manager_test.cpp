/*
 * Exercises the scene manager: a first-in, first-out queue of scene numbers, creation of the next
 * scene through the catalogue and its factories, sub-scenes stacked over a suspended parent, the
 * order of update and draw, deletion deferred to CollectScenes, and the failures that show a
 * message and end the game. The recording scene writes each call into a global log and counts its
 * deletions, and per-number update actions let a test end or push scenes from inside an Update.
 * The fixture registers factories for a few kinds and clears all shared globals between tests.
 */
#include "game/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/frame_buffer.h"
#include "game/scene/scene.h"
#include "game/scene/scene_catalogue.h"
#include "platform/message_box.h"

namespace {

// What the test scenes did, in order: "init 9000", "update 9000",
// "update-covered 9000", "draw 9000", "delete 9000".
std::vector<std::string> g_log;
// Run at the end of a scene's Update, by scene number.
std::map<int32_t, std::function<void(CScene&)>> g_updateActions;
// Counts destructor runs by number, so a scene deleted twice or never shows as a count other than
// one.
std::map<int32_t, int> g_deletions;

void Log(const char* what, const CScene& scene) {
  g_log.push_back(std::string(what) + " " + std::to_string(scene.GetNumber()));
}

// A scene kind that records its calls and owns memory of its own, so that a
// scene deleted twice or never shows up under the sanitizers.
class RecordingScene : public CScene {
 public:
  explicit RecordingScene(const SceneCatalogueEntry& entry)
      : dataFile_(entry.dataFile), owned_(std::make_unique<int[]>(64)) {}
  ~RecordingScene() override {
    Log("delete", *this);
    ++g_deletions[GetNumber()];
  }
  int Initialize() override {
    Log("init", *this);
    return 0;
  }
  int Release() override { return 0; }
  int Draw() override {
    Log("draw", *this);
    return 0;
  }
  // The action runs after the call is logged and the input recorded, so anything it does to the
  // manager happens within this scene's Update.
  int Update(bool uncovered, const InputRecord& input) override {
    Log(uncovered ? "update" : "update-covered", *this);
    lastInput_ = input;
    auto action = g_updateActions.find(GetNumber());
    if (action != g_updateActions.end()) action->second(*this);
    return 0;
  }

  const std::string& dataFile() const { return dataFile_; }
  const InputRecord& lastInput() const { return lastInput_; }

 private:
  std::string dataFile_;
  std::unique_ptr<int[]> owned_;
  InputRecord lastInput_;
};

CScene* MakeRecordingScene(const SceneCatalogueEntry& entry) { return new RecordingScene(entry); }
CScene* MakeNothing(const SceneCatalogueEntry&) { return nullptr; }

// Title, stages, pause and events are test scenes; the story kind's factory
// fails; every other kind has no factory.
class SceneManagerTest : public testing::Test {
 protected:
  // The globals outlive each test and are cleared first; the frame buffer is set after Reset
  // because Reset clears it.
  void SetUp() override {
    g_log.clear();
    g_updateActions.clear();
    g_deletions.clear();
    for (SceneKind kind : {SceneKind::Title, SceneKind::Stage, SceneKind::Pause, SceneKind::Event})
      RegisterSceneFactory(kind, MakeRecordingScene);
    RegisterSceneFactory(SceneKind::Story, MakeNothing);
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& request) {
      boxes_.push_back(request);
      return static_cast<int>(platform::kIdOk);
    });
    manager_ = std::make_unique<CSceneManager>();
    manager_->Reset();
    manager_->SetFrameBuffer(&frameBuffer_);
  }

  // The manager is destroyed first, so its scenes are deleted while the factories and the hook
  // still exist; every kind is then unregistered so no factory leaks into other test files.
  void TearDown() override {
    manager_.reset();
    platform::SetMessageBoxHook({});
    for (int kind = 0; kind < kSceneKindCount; ++kind)
      UnregisterSceneFactory(static_cast<SceneKind>(kind));
    g_updateActions.clear();
  }

  // Creates the scene of number as the only scene and runs its first step.
  CScene* Start(int32_t number) {
    manager_->PushScene(number);
    EXPECT_EQ(manager_->CreateNextScene(), 0);
    manager_->UpdateScenes(input_);
    return manager_->GetCurrentScene();
  }

  std::vector<int32_t> Queue() const {
    return {manager_->GetQueue().begin(), manager_->GetQueue().end()};
  }

  // Swapping leaves the global log empty for the next stretch of calls.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(g_log);
    return log;
  }

  CGameFrameBuffer frameBuffer_;
  std::unique_ptr<CSceneManager> manager_;
  std::vector<platform::MessageBoxRequest> boxes_;
  InputRecord input_;
};

using Lines = std::vector<std::string>;

// Out-of-range numbers return 1 and are dropped; valid ones queue in push order, and nothing is
// created until CreateNextScene.
TEST_F(SceneManagerTest, PushSceneQueuesOnlyZeroTo9999) {
  for (int32_t ignored : {10000, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(manager_->PushScene(ignored), 1);
  EXPECT_TRUE(manager_->GetQueue().empty());
  EXPECT_EQ(manager_->PushScene(9999), 0);
  EXPECT_EQ(manager_->PushScene(0), 0);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{9999, 0}));
  EXPECT_TRUE(manager_->GetScenes().empty());
}

TEST_F(SceneManagerTest, CreateNextSceneWithAnEmptyQueueChangesNothing) {
  CScene* title = Start(9000);
  // An empty queue makes CreateNextScene return 1 and leave the current scene and number as they
  // were.
  EXPECT_EQ(manager_->CreateNextScene(), 1);
  EXPECT_EQ(manager_->GetCurrentScene(), title);
  EXPECT_EQ(manager_->GetCurrentNumber(), 9000);
  EXPECT_EQ(manager_->GetScenes().size(), 1u);
}

TEST_F(SceneManagerTest, CreateNextSceneSetsUpTheNewSceneAtTheFrontOfTheList) {
  auto* application = reinterpret_cast<ENUV_GameApp*>(&frameBuffer_);  // only compared
  // The pointer given to SetOwner is passed on to each scene the manager creates.
  manager_->SetOwner(application);
  CScene* title = Start(9000);
  manager_->PushScene(1103);
  ASSERT_EQ(manager_->CreateNextScene(), 0);

  // The new scene starts uninitialised, alive, visible and active, with no scene linked above or
  // below; it carries the owner and frame buffer and goes to the front of the scene list, newest
  // first.
  CScene* stage = manager_->GetCurrentScene();
  ASSERT_NE(stage, nullptr);
  EXPECT_NE(stage, title);
  EXPECT_EQ(manager_->GetCurrentNumber(), 1103);
  EXPECT_EQ(stage->GetNumber(), 1103);
  EXPECT_EQ(static_cast<RecordingScene*>(stage)->dataFile(), "DataA\\03_StageSetting.txt");
  EXPECT_EQ(stage->IsInitialized(), 0);
  EXPECT_EQ(stage->IsAlive(), 1);
  EXPECT_EQ(stage->IsVisible(), 1);
  EXPECT_EQ(stage->IsActive(), 1);
  EXPECT_EQ(stage->GetBelow(), nullptr);
  EXPECT_EQ(stage->GetAbove(), nullptr);
  EXPECT_EQ(stage->GetApplication(), application);
  EXPECT_EQ(stage->GetFrameBuffer(), &frameBuffer_);
  EXPECT_EQ(stage->GetDrawList().GetFrameBuffer(), &frameBuffer_);
  EXPECT_EQ(stage->GetNextScene(), 9000);
  EXPECT_EQ(manager_->GetScenes().front(), stage);
  EXPECT_EQ(manager_->GetScenes().back(), title);
}

TEST_F(SceneManagerTest, EndSceneCreatesTheFirstQueuedNumberAndKeepsTheRest) {
  CScene* title = Start(9000);
  manager_->PushScene(1101);
  manager_->PushScene(1102);
  // Ending the current scene marks it dead, creates the first queued number and returns 0.
  EXPECT_EQ(manager_->EndScene(title), 0);
  EXPECT_EQ(title->IsAlive(), 0);
  EXPECT_EQ(manager_->GetCurrentNumber(), 1101);
  EXPECT_EQ(manager_->GetCurrentScene()->GetNumber(), 1101);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{1102}));
}

TEST_F(SceneManagerTest, EndSceneOfAnotherThanTheCurrentSceneDoesNothing) {
  CScene* title = Start(9000);
  manager_->PushScene(1101);
  ASSERT_EQ(manager_->PushSubScene(9003, title), 0);
  // Only the current scene can be ended: the covered title and null both return 1 and leave
  // everything unchanged.
  EXPECT_EQ(manager_->EndScene(title), 1);
  EXPECT_EQ(manager_->EndScene(nullptr), 1);
  EXPECT_EQ(title->IsAlive(), 1);
  EXPECT_EQ(manager_->GetCurrentNumber(), 9003);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{1101}));
}

TEST_F(SceneManagerTest, EndingTheLastSceneWithNothingQueuedEndsTheGame) {
  CScene* title = Start(9000);
  // With nothing to create, EndScene returns 1 and clears the current scene without a message box,
  // unlike a number that gives no scene.
  EXPECT_EQ(manager_->EndScene(title), 1);
  EXPECT_EQ(title->IsAlive(), 0);
  EXPECT_EQ(manager_->GetCurrentScene(), nullptr);
  EXPECT_EQ(manager_->GetCurrentNumber(), -1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SceneManagerTest, PushSubSceneCreatesAheadOfTheQueueAndSuspendsTheParent) {
  CScene* stage = Start(1101);
  manager_->PushScene(1102);
  manager_->PushScene(1103);
  // The sub-scene is created at once without taking from the queue, and the parent becomes
  // inactive and invisible, with the two linked.
  ASSERT_EQ(manager_->PushSubScene(9003, stage), 0);

  CScene* pause = manager_->GetCurrentScene();
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->GetNumber(), 9003);
  EXPECT_EQ(manager_->GetCurrentNumber(), 9003);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{1102, 1103}));
  EXPECT_EQ(stage->IsActive(), 0);
  EXPECT_EQ(stage->IsVisible(), 0);
  EXPECT_EQ(stage->GetAbove(), pause);
  EXPECT_EQ(pause->GetBelow(), stage);
  EXPECT_EQ(pause->GetAbove(), nullptr);
}

TEST_F(SceneManagerTest, EndingASubSceneResumesTheParentWithoutCreatingAnything) {
  CScene* stage = Start(1101);
  manager_->PushScene(1102);
  ASSERT_EQ(manager_->PushSubScene(9003, stage), 0);
  CScene* pause = manager_->GetCurrentScene();

  // The parent is resumed and shown again, no queued number is taken, and the ended pause stays in
  // the list until it is collected.
  EXPECT_EQ(manager_->EndScene(pause), 0);
  EXPECT_EQ(pause->IsAlive(), 0);
  EXPECT_EQ(manager_->GetCurrentScene(), stage);
  // The number stays the sub-scene's: only the scene pointer goes back.
  EXPECT_EQ(manager_->GetCurrentNumber(), 9003);
  EXPECT_EQ(stage->GetAbove(), nullptr);
  EXPECT_EQ(stage->IsVisible(), 1);
  EXPECT_EQ(stage->IsActive(), 1);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{1102}));
  EXPECT_EQ(manager_->GetScenes().size(), 2u);
}

TEST_F(SceneManagerTest, ANewSceneInitialisesOnItsFirstStepAndIsNotDrawnBefore) {
  manager_->PushScene(9000);
  ASSERT_EQ(manager_->CreateNextScene(), 0);
  // Drawing before the first update logs nothing, since the scene is not yet initialised.
  manager_->DrawScenes();
  EXPECT_EQ(TakeLog(), Lines{});

  input_.pressed = 0x10;
  // The first update only initialises; the input reaches Update from the next step on.
  manager_->UpdateScenes(input_);
  EXPECT_EQ(TakeLog(), Lines{"init 9000"});
  EXPECT_EQ(manager_->GetCurrentScene()->IsInitialized(), 1);

  manager_->DrawScenes();
  manager_->UpdateScenes(input_);
  EXPECT_EQ(TakeLog(), (Lines{"draw 9000", "update 9000"}));
  EXPECT_EQ(static_cast<RecordingScene*>(manager_->GetCurrentScene())->lastInput().pressed, 0x10);
}

TEST_F(SceneManagerTest, InvisibleScenesAreNotDrawnAndInactiveOnesNotUpdated) {
  CScene* title = Start(9000);
  TakeLog();
  title->SetVisible(0);
  title->SetActive(0);
  manager_->DrawScenes();
  manager_->UpdateScenes(input_);
  EXPECT_EQ(TakeLog(), Lines{});
}

TEST_F(SceneManagerTest, TheSceneBelowIsDrawnFirstAndStaysFrozen) {
  CScene* stage = Start(1101);
  ASSERT_EQ(manager_->PushSubScene(9003, stage), 0);
  stage->SetVisible(1);  // as a caller does to keep the stage shown underneath
  TakeLog();
  // In the traced log, the first draw shows only the stage because the pause is not yet
  // initialised, the first update initialises the pause and skips the inactive stage, and then the
  // stage is drawn below the pause while only the pause updates.
  manager_->DrawScenes();
  manager_->UpdateScenes(input_);
  manager_->DrawScenes();
  manager_->UpdateScenes(input_);
  EXPECT_EQ(TakeLog(), (Lines{"draw 1101", "init 9003", "draw 1101", "draw 9003", "update 9003"}));
}

TEST_F(SceneManagerTest, AnActiveSceneBelowUpdatesFirstAndCovered) {
  CScene* stage = Start(1101);
  ASSERT_EQ(manager_->PushSubScene(1901, stage), 0);
  manager_->UpdateScenes(input_);  // initialises the event scene
  stage->SetActive(1);
  TakeLog();
  // With the stage made active again, it updates first with uncovered false, then the event scene
  // on top updates.
  manager_->UpdateScenes(input_);
  EXPECT_EQ(TakeLog(), (Lines{"update-covered 1101", "update 1901"}));
}

TEST_F(SceneManagerTest, TheSceneBelowIsCurrentWhileItSteps) {
  CScene* stage = Start(1101);
  ASSERT_EQ(manager_->PushSubScene(1901, stage), 0);
  CScene* event = manager_->GetCurrentScene();
  manager_->UpdateScenes(input_);
  stage->SetActive(1);
  CScene* seenAsCurrent = nullptr;
  // While the covered stage steps, the manager reports it as current, and afterwards the event
  // scene is current again.
  g_updateActions[1101] = [&](CScene&) { seenAsCurrent = manager_->GetCurrentScene(); };
  manager_->UpdateScenes(input_);
  EXPECT_EQ(seenAsCurrent, stage);
  EXPECT_EQ(manager_->GetCurrentScene(), event);
}

TEST_F(SceneManagerTest, ASceneEndingDuringUpdateIsCollectedBeforeTheNextDraw) {
  CScene* title = Start(9000);
  TakeLog();
  g_updateActions[9000] = [this](CScene& self) {
    manager_->PushScene(1101);
    manager_->EndScene(&self);
    self.SetFrameCounter(1);  // an ended scene still runs to the end of its Update
  };
  manager_->UpdateScenes(input_);
  EXPECT_EQ(title->GetFrameCounter(), 1u);
  EXPECT_EQ(manager_->GetCurrentNumber(), 1101);
  // The title stays in the list until CollectScenes deletes it, which is where its delete line
  // appears; 1101 logs init on the next update and is drawn only after that.
  manager_->CollectScenes();
  manager_->DrawScenes();
  manager_->UpdateScenes(input_);
  manager_->DrawScenes();
  EXPECT_EQ(TakeLog(), (Lines{"update 9000", "delete 9000", "init 1101", "draw 1101"}));
  EXPECT_EQ(manager_->GetScenes().size(), 1u);
}

TEST_F(SceneManagerTest, EachEndedSceneIsDeletedExactlyOnce) {
  CScene* stage = Start(1101);
  ASSERT_EQ(manager_->PushSubScene(9003, stage), 0);
  manager_->UpdateScenes(input_);
  ASSERT_EQ(manager_->EndScene(manager_->GetCurrentScene()), 0);
  manager_->PushScene(1102);
  ASSERT_EQ(manager_->EndScene(stage), 0);  // creates 1102

  manager_->CollectScenes();
  // The second collection finds nothing left to delete, so each ended scene is deleted once.
  manager_->CollectScenes();
  EXPECT_EQ(g_deletions, (std::map<int32_t, int>{{1101, 1}, {9003, 1}}));
  ASSERT_EQ(manager_->GetScenes().size(), 1u);
  EXPECT_EQ(manager_->GetScenes().front()->GetNumber(), 1102);

  manager_.reset();  // the manager deletes the scenes left
  EXPECT_EQ(g_deletions, (std::map<int32_t, int>{{1101, 1}, {1102, 1}, {9003, 1}}));
}

TEST_F(SceneManagerTest, EndAllScenesEndsEverySceneButKeepsTheQueue) {
  CScene* stage = Start(1101);
  ASSERT_EQ(manager_->PushSubScene(9003, stage), 0);
  manager_->PushScene(1102);
  // EndAllScenes marks every scene dead and clears the current scene and number, but the queued
  // 1102 survives, so a caller wanting a fresh start clears the queue as below.
  EXPECT_EQ(manager_->EndAllScenes(), 0);
  EXPECT_EQ(manager_->GetCurrentScene(), nullptr);
  EXPECT_EQ(manager_->GetCurrentNumber(), -1);
  for (CScene* scene : manager_->GetScenes()) EXPECT_EQ(scene->IsAlive(), 0);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{1102}));

  // Back to the title as the give-up choice does it.
  manager_->ClearQueue();
  manager_->PushScene(9000);
  ASSERT_EQ(manager_->CreateNextScene(), 0);
  // Collecting afterwards deletes the two ended scenes and leaves only the new title.
  manager_->CollectScenes();
  ASSERT_EQ(manager_->GetScenes().size(), 1u);
  EXPECT_EQ(manager_->GetCurrentNumber(), 9000);
  EXPECT_TRUE(manager_->GetQueue().empty());
}

TEST_F(SceneManagerTest, TheFrameStepRunsFirstInEveryUpdateEvenWithoutAScene) {
  int steps = 0;
  // The step runs at the start of every UpdateScenes, before any scene initialises or updates, and
  // also when no scene exists.
  manager_->SetFrameStep([&steps] {
    ++steps;
    g_log.push_back("step");
  });
  manager_->UpdateScenes(input_);
  EXPECT_EQ(steps, 1);
  manager_->PushScene(9000);
  manager_->CreateNextScene();
  manager_->UpdateScenes(input_);
  manager_->UpdateScenes(input_);
  EXPECT_EQ(TakeLog(), (Lines{"step", "step", "init 9000", "step", "update 9000"}));
}

TEST_F(SceneManagerTest, ResetDeletesEverythingAndForgetsTheTargets) {
  Start(9000);
  manager_->PushScene(1101);
  // Reset deletes the scenes, empties the queue, sets the number to -1 and drops the frame buffer,
  // which is why SetUp sets the frame buffer again.
  manager_->Reset();
  EXPECT_EQ(g_deletions[9000], 1);
  EXPECT_TRUE(manager_->GetScenes().empty());
  EXPECT_TRUE(manager_->GetQueue().empty());
  EXPECT_EQ(manager_->GetCurrentNumber(), -1);
  EXPECT_EQ(manager_->GetFrameBuffer(), nullptr);
}

// A number that gives no scene is reported and ends the game.
struct MissingSceneCase {
  // name labels the instantiated case; text is the whole expected message, which starts with the
  // number.
  const char* name;
  int32_t number;
  std::string text;
};

class SceneManagerMissingSceneTest : public SceneManagerTest,
                                     public testing::WithParamInterface<MissingSceneCase> {};

TEST_P(SceneManagerMissingSceneTest, CreateNextSceneReportsTheNumberAndEndsTheGame) {
  // With the title factory removed, 9000 joins the failing numbers; ending the stage makes the
  // manager try the queued number at once.
  UnregisterSceneFactory(SceneKind::Title);
  CScene* stage = Start(1101);
  manager_->PushScene(GetParam().number);
  manager_->PushScene(1102);
  EXPECT_EQ(manager_->EndScene(stage), 1);

  // One box appears, captioned "error", with an OK button only; the game ends, the queue is
  // emptied including 1102, and the stage stays ended.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].textUtf8, GetParam().text);
  EXPECT_EQ(boxes_[0].captionUtf8, "error");
  EXPECT_EQ(boxes_[0].style, static_cast<uint32_t>(platform::kMbOk));
  EXPECT_EQ(manager_->GetCurrentNumber(), -1);
  EXPECT_EQ(manager_->GetCurrentScene(), nullptr);
  EXPECT_TRUE(manager_->GetQueue().empty());
  EXPECT_EQ(stage->IsAlive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneManagerMissingSceneTest,
    testing::Values(MissingSceneCase{"KindWithoutFactory", 9000, "9000番のシーンは存在しません"},
                    MissingSceneCase{"NotInCatalogue", 1111, "1111番のシーンは存在しません"},
                    MissingSceneCase{"FactoryFails", 1001, "1001番のシーンは存在しません"},
                    MissingSceneCase{"Zero", 0, "0番のシーンは存在しません"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SceneManagerTest, PushSubSceneOfAMissingSceneEndsTheGame) {
  CScene* stage = Start(1101);
  manager_->PushScene(1102);
  // 9002 is the continue kind, which has no factory: the failure ends the parent too, with nothing
  // left linked above it, and empties the queue.
  EXPECT_EQ(manager_->PushSubScene(9002, stage), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].textUtf8, "9002番のシーンは存在しません");
  EXPECT_EQ(manager_->GetCurrentNumber(), -1);
  EXPECT_EQ(manager_->GetCurrentScene(), nullptr);
  EXPECT_EQ(stage->IsAlive(), 0);
  EXPECT_EQ(stage->GetAbove(), nullptr);
  EXPECT_TRUE(manager_->GetQueue().empty());
}

TEST_F(SceneManagerTest, TheStartSceneMissingEndsTheGameAtOnce) {
  UnregisterSceneFactory(SceneKind::Title);
  manager_->PushScene(9000);
  // The same message appears when the very first scene cannot be created, and CreateNextScene
  // returns 1.
  EXPECT_EQ(manager_->CreateNextScene(), 1);
  EXPECT_EQ(manager_->GetCurrentNumber(), -1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].textUtf8, "9000番のシーンは存在しません");
}

}  // namespace
