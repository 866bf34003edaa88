/*
 * Drives the title screen through the fixture's scene manager. Start creates the scene and runs
 * its initialising update, and Idle, Press and Release each feed one whole frame of input. The
 * tests then read back the cursor, item y positions, effect objects, the pending draw list, the
 * player status, the save file or the current scene number. Looping cases call manager.Reset
 * first, so each one starts a fresh title with the flags it has just set.
 */
#include "game/menus/title_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/game/menus/screen_scene_fixture.h"

namespace {

class TitleSceneTest : public ScreenSceneTest {
 protected:
  CTitleScene* StartTitle() { return static_cast<CTitleScene*>(Start(kTitleSceneNumber)); }
  // Past the 31 frames the menu ignores input.
  CTitleScene* StartTitleWithMenu() {
    CTitleScene* title = StartTitle();
    // Start already ran one update. Thirty idle frames still leave the menu deaf, as
    // MenuInputIsIgnoredUntilFrame31 shows, so after 31 the next Press is the first to move the
    // cursor.
    Idle(31);  // the next update enables the menu
    return title;
  }
  // The x of every request of an image in the title's pending draw list.
  std::vector<int32_t> RequestXs(CTitleScene* title, int32_t image) {
    std::vector<int32_t> xs;
    CDrawList& list = title->GetDrawList();
    for (CDrawRequest* r = list.GetFirst(); r != nullptr; r = list.GetNext(r))
      if (r->image == image) xs.push_back(r->x);
    return xs;
  }
};

// One cursor move. firstClear and joystick decide which items are offered, direction is the single
// button pressed once the menu is live, and expected is the item the cursor lands on.
struct CursorCase {
  const char* name;
  bool firstClear;
  bool joystick;
  uint16_t direction;
  int32_t expected;
};

// Disabled items are skipped over; the menu is a ring.
TEST_F(TitleSceneTest, TheCursorSkipsTheItemsThatAreNotOffered) {
  // Before the first clear and without a joystick, only items 0, 3 and 4 are offered, so down from
  // 0 lands on instructions. A joystick adds key assignment and the clear adds the second route.
  // Up from 0 wraps to quit, and left and right leave the cursor where it is.
  const CursorCase cases[] = {
      {"down before the first clear, no joystick", false, false, kDown, CTitleScene::kInstructions},
      {"down before the first clear, joystick", false, true, kDown, CTitleScene::kKeyAssign},
      {"down after the first clear", true, false, kDown, CTitleScene::kSecondRoute},
      {"up from the first item", false, false, kUp, CTitleScene::kQuit},
      {"right stays", true, true, kRight, CTitleScene::kFirstRoute},
      {"left stays", true, true, kLeft, CTitleScene::kFirstRoute},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    parameters.firstClearFlag = c.firstClear ? 1 : 0;
    // Reopens the joystick manager; the joystick count it finds decides whether key assignment is
    // offered.
    OpenInput(c.joystick);
    CTitleScene* title = StartTitleWithMenu();
    Press(c.direction);
    EXPECT_EQ(title->GetCursor(), c.expected);
  }
}

TEST_F(TitleSceneTest, HiddenItemsLieOffScreenAndTheShownOnesCloseUpAroundTheCentre) {
  CTitleScene* title = StartTitle();  // items 0, 3 and 4 offered
  // Three shown items 30 px apart, centred on 400: 400 - 3 * 30 / 2 = 355. The hidden items 1 and
  // 2 take the y of the next shown item and sit off screen at x -100.
  const int32_t top = 400 - 3 * 30 / 2;
  const int32_t expectedY[] = {top, top + 30, top + 30, top + 30, top + 60};
  const int32_t expectedX[] = {320, -100, -100, 320, 320};
  CObjectManager* effects = title->GetObjectManager(kFamilyEf);
  for (int item = 0; item < CTitleScene::kItemCount; ++item) {
    SCOPED_TRACE(item);
    EXPECT_EQ(title->GetItemY(item), expectedY[item]);
    // Items are created first, so item i holds slot i.
    const CGameObject* object = effects->GetObject(item);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTypeNumber(), item);
    // Object positions are fixed point, 256 to a pixel, while GetItemY is in whole pixels.
    EXPECT_EQ(object->x, expectedX[item] * 256);
    EXPECT_EQ(object->y, expectedY[item] * 256);
  }
}

TEST_F(TitleSceneTest, MenuInputIsIgnoredUntilFrame31) {
  CTitleScene* title = StartTitle();
  Idle(30);
  // Start's update plus 30 idle frames: this press is still ignored, and the second one wraps the
  // cursor from 0 to quit.
  Press(kUp);
  EXPECT_EQ(title->GetCursor(), 0);
  Press(kUp);
  EXPECT_EQ(title->GetCursor(), CTitleScene::kQuit);
}

TEST_F(TitleSceneTest, IdleForTwelveHundredFramesStartsTheDemonstration) {
  StartTitle();
  // Counting Start's initialising update, 1199 idle frames keep the title and the next one hands
  // over to the demonstration.
  Idle(1199);
  EXPECT_EQ(manager.GetCurrentNumber(), kTitleSceneNumber);
  Idle(1);
  EXPECT_EQ(manager.GetCurrentNumber(), kDemonstrationSceneNumber);
}

TEST_F(TitleSceneTest, ACursorMoveRestartsTheIdleCountAt15) {
  StartTitleWithMenu();
  Idle(500);
  // The move sets the idle count to 15, so 1200 - 15 = 1185 further frames reach the
  // demonstration: 1184 keep the title and the next one switches.
  Press(kUp);
  Idle(1184);
  EXPECT_EQ(manager.GetCurrentNumber(), kTitleSceneNumber);
  Idle(1);
  EXPECT_EQ(manager.GetCurrentNumber(), kDemonstrationSceneNumber);
}

TEST_F(TitleSceneTest, ReleasingTheDemonstrationButtonStartsItAtOnce) {
  StartTitle();
  // Works even before the menu takes input: the release alone starts the demonstration on this
  // frame.
  Release(kDemonstration);
  EXPECT_EQ(manager.GetCurrentNumber(), kDemonstrationSceneNumber);
}

struct RouteCase {
  const char* name;
  uint16_t direction;  // 0: stay on the first item
  int32_t scene;
  int32_t route;
};

TEST_F(TitleSceneTest, ARouteStartsOneHundredFramesAfterTheConfirm) {
  const RouteCase cases[] = {{"first route", 0, kFirstRouteSceneNumber, 0},
                             {"second route", kDown, kSecondRouteSceneNumber, 1}};
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    parameters.firstClearFlag = 1;
    StartTitleWithMenu();
    if (c.direction != 0) Press(c.direction);
    Release(kConfirm);  // leave counter 0
    Idle(98);
    // The choice takes effect only on the 99th frame after the confirm, and the scene change
    // follows one frame later.
    EXPECT_EQ(status.route, -1);
    Idle(1);  // 99: the route is chosen and its scene queued
    EXPECT_EQ(status.route, c.route);
    EXPECT_EQ(manager.GetCurrentNumber(), kTitleSceneNumber);
    Idle(1);  // 100: the title ends
    EXPECT_EQ(manager.GetCurrentNumber(), c.scene);
  }
}

TEST_F(TitleSceneTest, QuitWritesTheSaveDataAndEndsTheGameOneHundredFramesLater) {
  parameters.recordScore[0] = 4321;
  StartTitleWithMenu();
  // Up from the first item wraps round to quit.
  Press(kUp);
  Release(kConfirm);
  Idle(98);
  EXPECT_FALSE(std::filesystem::exists("DataE/SaveData.dat"));
  Idle(1);
  ASSERT_TRUE(std::filesystem::exists("DataE/SaveData.dat"));
  // The file must hold exactly the bytes EncodeSaveData produces for the parameters as they stand.
  const auto saved = parameters.EncodeSaveData();
  EXPECT_EQ(scratch.ReadFile("DataE/SaveData.dat"),
            std::string(reinterpret_cast<const char*>(saved.data()), saved.size()));
  EXPECT_EQ(manager.GetCurrentNumber(), kTitleSceneNumber);
  Idle(1);
  EXPECT_EQ(manager.GetCurrentNumber(), kNoSceneNumber);
  // Writing the save raised no message box.
  EXPECT_TRUE(messages.empty());
}

TEST_F(TitleSceneTest, AChosenItemStopsTheMenuAndTheDemonstrationCount) {
  CTitleScene* title = StartTitleWithMenu();
  // Start's update, the 31 idle frames and these 1167 make 1199 updates. The confirm is therefore
  // the 1200th update, the one on which the demonstration would otherwise start, and the choice
  // wins.
  Idle(1200 - 33);
  EXPECT_TRUE(title->IsMenuEnabled());
  Release(kConfirm);  // frame 1199: chosen
  EXPECT_FALSE(title->IsMenuEnabled());
  // The menu is off, so down leaves the cursor on 0.
  Press(kDown);
  EXPECT_EQ(title->GetCursor(), 0);
  // Five frames are far short of the 100 a chosen item waits, and the demonstration no longer
  // starts.
  Idle(5);
  EXPECT_EQ(manager.GetCurrentNumber(), kTitleSceneNumber);
}

TEST_F(TitleSceneTest, KeyAssignmentIsPushedOnTopAndTheTitleResumesAfterIt) {
  // With a joystick, key assignment is the item just below the first.
  OpenInput(true);
  CTitleScene* title = StartTitleWithMenu();
  Press(kDown);
  ASSERT_EQ(title->GetCursor(), CTitleScene::kKeyAssign);
  Release(kConfirm);
  CScene* keyAssign = manager.GetCurrentScene();
  ASSERT_NE(keyAssign, title);
  EXPECT_EQ(keyAssign->GetNumber(), kKeyAssignSceneNumber);
  EXPECT_EQ(keyAssign->GetBelow(), title);
  EXPECT_TRUE(title->IsVisible());
  // Once the pushed scene ends, the title is current again with its cursor and enabled menu kept,
  // so down moves on from key assignment.
  manager.EndScene(keyAssign);
  EXPECT_EQ(manager.GetCurrentScene(), title);
  Press(kDown);
  EXPECT_EQ(title->GetCursor(), CTitleScene::kInstructions);
}

TEST_F(TitleSceneTest, TheSecondRecordScoreIsShownOnlyAfterTheFirstClear) {
  parameters.recordScore[0] = 1234;
  parameters.recordScore[1] = 99;
  for (uint8_t cleared : {0, 1}) {
    SCOPED_TRACE(cleared);
    manager.Reset();
    parameters.firstClearFlag = cleared;
    CTitleScene* title = StartTitle();
    manager.UpdateScenes(InputRecord{});
    // Eight digits at 20 px steps leftward from 260; after the first clear, the second record's
    // eight follow from 600.
    std::vector<int32_t> expected = {260, 240, 220, 200, 180, 160, 140, 120};
    if (cleared != 0) expected.insert(expected.end(), {600, 580, 560, 540, 520, 500, 480, 460});
    EXPECT_EQ(RequestXs(title, 251), expected);
    // Image 241 is requested once for each record shown.
    EXPECT_EQ(RequestXs(title, 241).size(), cleared != 0 ? 2u : 1u);
    // Eight digits with leading zeros: 00001234, units first.
    const int32_t digits[] = {4, 3, 2, 1, 0, 0, 0, 0};
    const CDrawRequest* r = title->GetDrawList().GetFirst();
    for (int32_t digit : digits) {
      while (r != nullptr && r->image != 251) r = title->GetDrawList().GetNext(r);
      ASSERT_NE(r, nullptr);
      // Each digit's source rectangle starts at its value times 20, so the units digit 4 reads
      // from x 80.
      EXPECT_EQ(r->rect->left, digit * 20);
      r = title->GetDrawList().GetNext(r);
    }
  }
}

TEST_F(TitleSceneTest, TheSecondClearChangesTheTitlePicture) {
  for (uint8_t cleared : {0, 1}) {
    manager.Reset();
    parameters.secondClearFlag = cleared;
    EXPECT_EQ(StartTitle()->GetBackgroundImage(), cleared != 0 ? 239 : 240);
  }
}

}  // namespace
