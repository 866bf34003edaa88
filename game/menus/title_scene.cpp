/*
 * Runs the title screen. Initialize loads the lists, picks the background from the clear flags and
 * builds the menu objects. Each Update queues the record scores, steps the effects, and, once the
 * menu is enabled, moves the cursor and handles confirms. Key assignment and instructions are
 * pushed over the title; the routes and quit set chosen_, after which Leave runs a 100-frame
 * fade-out. The demonstration button or an idle count hands over to the demonstration scene.
 */
#include "game/menus/title_scene.h"

#include "engine/input/joystick_manager.h"
#include "game/frame/services.h"
#include "game/resources/game_parameters.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_manager.h"
#include "game/play/player_status.h"

namespace {

constexpr const char* kTitleObjectFile = "DataD\\Title_ObjectSetting.txt";
constexpr const char* kTitleImageList = "DataD\\Title_ImageLoad.txt";
constexpr const char* kTitleSoundList = "DataD\\Title_SoundLoad.txt";

constexpr int32_t kBackgroundImage = 240;
constexpr int32_t kSecondClearBackgroundImage = 239;
constexpr int32_t kLabelImage = 241;
constexpr int32_t kDigitImage = 251;
constexpr int32_t kTitleMusic = 5;
constexpr int32_t kSoundMove = 21;
constexpr int32_t kSoundChoose = 20;

constexpr int32_t kCursorObjectType = 5;
constexpr int32_t kFadeObjectType = 6;
constexpr int32_t kItemX = 320;
constexpr int32_t kItemHiddenX = -100;
constexpr int32_t kItemSpacing = 30;
constexpr int32_t kMenuCentreY = 400;

// Directions in the order the pressed mask is tested: right, down, left, up.
constexpr uint16_t kDirectionBits[4] = {1u << 3, 1u << 1, 1u << 2, 1u << 0};
constexpr int kRight = 0, kDown = 1, kLeft = 2, kUp = 3;
constexpr uint16_t kConfirmBit = 1u << 4;
constexpr uint16_t kDemonstrationBit = 1u << 14;

// Digit d of the score digits: 20 x 23 pixels at (20 d, 0).
constexpr CDrawRect kDigitCells[10] = {
    {0, 0, 20, 22},    {20, 0, 40, 22},   {40, 0, 60, 22},   {60, 0, 80, 22},
    {80, 0, 100, 22},  {100, 0, 120, 22}, {120, 0, 140, 22}, {140, 0, 160, 22},
    {160, 0, 180, 22}, {180, 0, 200, 22}};
constexpr CDrawRect kLabelCells[2] = {{500, 30, 580, 43}, {500, 44, 580, 57}};

// Down goes to the next item, up to the previous one; left and right stay.
int32_t Link(int32_t item, int direction) {
  constexpr int32_t n = CTitleScene::kItemCount;
  // This wraps at both ends: with 5 items, down from 4 gives 0 and up from 0 gives (0 + 4) % 5 =
  // 4.
  if (direction == kDown) return (item + 1) % n;
  if (direction == kUp) return (item + n - 1) % n;
  return item;
}

}  // namespace

int CTitleScene::Initialize() {
  SetUpScreen(kTitleObjectFile);
  if (Services().imageTable != nullptr) Services().imageTable->LoadList(kTitleImageList);
  if (Services().soundTable != nullptr) Services().soundTable->LoadList(kTitleSoundList);
  const CGameParameters* parameters = Services().gameParameters;
  backgroundImage_ = parameters != nullptr && parameters->secondClearFlag != 0
                         ? kSecondClearBackgroundImage
                         : kBackgroundImage;
  musicId_ = kTitleMusic;
  if (Services().playerStatus != nullptr) Services().playerStatus->NewGame();
  BuildMenu();
  // Every sound is stopped after the lists load; the title music starts on the first Update.
  if (Services().soundTable != nullptr) Services().soundTable->StopAll();
  return 0;
}

void CTitleScene::BuildMenu() {
  const CGameParameters* parameters = Services().gameParameters;
  itemEnabled_[kFirstRoute] = 1;
  // The second route needs the first clear, and key assignment needs a connected joystick.
  itemEnabled_[kSecondRoute] = parameters != nullptr && parameters->firstClearFlag != 0;
  itemEnabled_[kKeyAssign] = JoyStickManager::GetJoystickCount() != 0;
  itemEnabled_[kInstructions] = 1;
  itemEnabled_[kQuit] = 1;
  int32_t enabled = 0;
  for (uint8_t on : itemEnabled_) enabled += on;
  // The enabled items are centred on y 400: with four enabled, top = 400 - 4 * 30 / 2 = 340, and
  // they sit at 340, 370, 400 and 430.
  const int32_t top = kMenuCentreY - enabled * kItemSpacing / 2;
  int32_t y = top;
  for (int32_t item = 0; item < kItemCount; ++item) {
    itemY_[item] = y;
    // A disabled item still gets an object, parked at x -100 with the y of the row it would take,
    // so every index has an object for MoveCursor to switch.
    itemObjects_[item] = Effects().Create(item, itemEnabled_[item] ? kItemX : kItemHiddenX, y, 0, 0);
    if (itemEnabled_[item]) y += kItemSpacing;
  }
  cursorObjects_[0] = Effects().Create(kCursorObjectType, 170, top, 0, 0);
  cursorObjects_[1] = Effects().Create(kCursorObjectType, 470, top, 0, 0);
}

int CTitleScene::Draw() {
  DrawBackground(backgroundImage_);
  Effects().DrawAll();
  drawList_.DrawAll();
  return 0;
}

void CTitleScene::DrawRecordScores() {
  const CGameParameters* parameters = Services().gameParameters;
  if (parameters == nullptr) return;
  drawList_.AddRequest(kLabelImage, kScreenTextKey, 25, 18, 0, 0, &kLabelCells[0], 0, 0xFFFFFF, 0,
                       0.0, 0.0, 0.0, 0, 1.0, 1.0, 1.0, nullptr, 0, 0);
  // Eight digits with the units at x 260 put the leftmost digit at 260 - 7 * 20 = 120.
  DrawNumber(kDigitImage, kDigitCells, static_cast<uint32_t>(parameters->recordScore[0]), 260, 10,
             20, 8, kScreenTextKey);
  // The second record and its label appear only after the first clear, as the second route does.
  if (parameters->firstClearFlag == 0) return;
  drawList_.AddRequest(kLabelImage, kScreenTextKey, 365, 18, 0, 0, &kLabelCells[1], 0, 0xFFFFFF,
                       0, 0.0, 0.0, 0.0, 0, 1.0, 1.0, 1.0, nullptr, 0, 0);
  DrawNumber(kDigitImage, kDigitCells, static_cast<uint32_t>(parameters->recordScore[1]), 600, 10,
             20, 8, kScreenTextKey);
}

void CTitleScene::MoveCursor(uint16_t pressed) {
  int direction = -1;
  // Only the first set bit in the order right, down, left, up counts, so down held together with
  // up moves down.
  for (int d = 0; d < 4 && direction < 0; ++d)
    if ((pressed & kDirectionBits[d]) != 0) direction = d;
  if (direction >= 0) {
    // Left and right give back the same item, so they leave the cursor, the sound and the frame
    // count unchanged.
    int32_t item = Link(cursor_, direction);
    // Item 0 is always enabled, so the walk ends within one round.
    for (int steps = 0; itemEnabled_[item] == 0 && steps < kItemCount; ++steps)
      item = Link(item, direction);
    if (item != cursor_) {
      cursor_ = item;
      if (Services().soundTable != nullptr) Services().soundTable->Play(kSoundMove, 0);
      // The frame count is set back to 15, so the idle demonstration waits 1185 more frames after
      // the last move.
      frameCounter_ = kTitleCursorMoveFrame;
    }
  }
  for (int32_t item = 0; item < kItemCount; ++item)
    if (CGameObject* object = Effects().GetObject(itemObjects_[item]))
      object->SwitchChannel(item == cursor_ ? 1 : 0);
  const int32_t xs[2] = {170, 460};
  for (int side = 0; side < 2; ++side) {
    if (CGameObject* object = Effects().GetObject(cursorObjects_[side])) {
      // The cursor objects take their targets scaled by 256, on the row of the current item.
      object->newX = xs[side] * 256;
      object->newY = itemY_[cursor_] * 256;
    }
  }
}

void CTitleScene::Confirm() {
  CSceneManager* scenes = Services().sceneManager;
  // These two are pushed over the title and leave chosen_ at 0, so the menu takes input again when
  // they end.
  if (cursor_ == kKeyAssign || cursor_ == kInstructions) {
    if (scenes != nullptr &&
        scenes->PushSubScene(cursor_ == kKeyAssign ? kKeyAssignSceneNumber
                                                   : kInstructionsSceneNumber,
                             this) == 0)
      visible_ = 1;  // the title stays drawn beneath
  } else {
    // The check in Update keeps menuEnabled_ off while chosen_ is set, so no further input moves
    // or confirms.
    chosen_ = 1;
    menuEnabled_ = 0;
  }
  if (CGameObject* object = Effects().GetObject(itemObjects_[cursor_])) object->SwitchChannel(2);
  if (Services().soundTable != nullptr) Services().soundTable->Play(kSoundChoose, 0);
}

void CTitleScene::Leave() {
  CSceneManager* scenes = Services().sceneManager;
  // The fade effect appears at 60, the next scene is pushed or the parameters saved at 99, and the
  // title ends at 100. FadeMusic reaches 0 after 50 of these frames.
  if (leaveCounter_ == 60) CreateEffect(kFadeObjectType, 320, 240);
  if (leaveCounter_ == 99) {
    if (cursor_ == kQuit) {
      if (Services().gameParameters != nullptr) Services().gameParameters->Save(kSaveDataPath);
    } else {
      const bool first = cursor_ == kFirstRoute;
      if (scenes != nullptr)
        scenes->PushScene(first ? kFirstRouteSceneNumber : kSecondRouteSceneNumber);
      if (Services().playerStatus != nullptr) Services().playerStatus->route = first ? 0 : 1;
    }
  }
  if (leaveCounter_ == 100) {
    StopMusic();
    if (scenes != nullptr) scenes->EndScene(this);
  }
  FadeMusic();
  ++leaveCounter_;
}

int CTitleScene::Update(bool, const InputRecord& input) {
  if (frameCounter_ == 0) StartMusic();
  if (frameCounter_ > 30 && chosen_ == 0) menuEnabled_ = 1;
  DrawRecordScores();
  ++frameCounter_;
  AdvanceEffects();
  // confirmed stops a confirm of key assignment or instructions, which leaves chosen_ at 0, from
  // also starting the demonstration in the same frame.
  bool confirmed = false;
  if (menuEnabled_ != 0) {
    MoveCursor(input.pressed);
    if ((input.released & kConfirmBit) != 0) {
      confirmed = true;
      Confirm();
    }
  }
  if (!confirmed && chosen_ == 0 &&
      ((input.released & kDemonstrationBit) != 0 || frameCounter_ == kTitleIdleFrames)) {
    if (CSceneManager* scenes = Services().sceneManager) {
      scenes->PushScene(kDemonstrationSceneNumber);
      scenes->EndScene(this);
    }
  }
  if (chosen_ != 0) Leave();
  RemoveDeadEffects();
  return 0;
}

CScene* CreateTitleScene(const SceneCatalogueEntry&) { return new CTitleScene; }
