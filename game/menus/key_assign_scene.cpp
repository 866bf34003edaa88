/*
 * Lets the player bind joystick buttons to five slots of the user key assignment. Rows 0 to 4 are
 * button rows; confirm on another row either saves and leaves, restores the defaults, or starts
 * waiting. While waiting, the next released button from 4 to 15 is bound to the cursor row's slot.
 * A slot that held that button takes the old value instead. Draw shows each row's button number,
 * and a cursor object glides toward the chosen row.
 */
#include "game/menus/key_assign_scene.h"

#include <algorithm>

#include "game/frame/services.h"
#include "game/resources/game_parameters.h"
#include "game/resources/sound_table.h"
#include "game/resources/user_key_assignment.h"
#include "game/scene/scene_manager.h"
#include "game/play/player_status.h"

namespace {

constexpr const char* kKeyAssignObjectFile = "DataD\\KeyAssign_ObjectSetting.txt";
constexpr int32_t kDigitImage = 244;
constexpr int32_t kSoundMove = 21;
constexpr int32_t kSoundChoose = 20;
constexpr int32_t kCursorX = 65;
constexpr int32_t kRowY[CKeyAssignScene::kRowCount] = {128, 168, 208, 248, 288, 368, 408};
// Up and down links of each row: a ring.
constexpr int32_t kUpLink[CKeyAssignScene::kRowCount] = {6, 0, 1, 2, 3, 4, 5};
constexpr int32_t kDownLink[CKeyAssignScene::kRowCount] = {1, 2, 3, 4, 5, 6, 0};
// Button rows 0 to 4 map to slots 0, 1, 2, 3 and 11.
constexpr int32_t kRowSlot[CKeyAssignScene::kButtonRowCount] = {0, 1, 2, 3, 11};
constexpr int32_t kNumberX = 520;
constexpr int32_t kNumberYOffset = 3;  // below the row's cursor line
constexpr int32_t kDigitStep = 18;
// A slot holds joystick input 4 + n for button n, shown as n + 1.
constexpr int32_t kShownOffset = 3;
// Only bits 4 to 15 of the released mask can be bound.
constexpr int32_t kFirstAssignableButton = 4;
constexpr int32_t kLastAssignableButton = 15;
constexpr uint16_t kUpBit = 1u << 0;
constexpr uint16_t kDownBit = 1u << 1;
constexpr uint16_t kConfirmBit = 1u << 4;

// Digit d of image 244: an 18 x 24 cell at (18 d, 0).
constexpr CDrawRect kDigitCells[10] = {
    {0, 0, 18, 23},    {18, 0, 36, 23},   {36, 0, 54, 23},   {54, 0, 72, 23},
    {72, 0, 90, 23},   {90, 0, 108, 23},  {108, 0, 126, 23}, {126, 0, 144, 23},
    {144, 0, 162, 23}, {162, 0, 180, 23}};

// Without a sound table this does nothing.
void PlaySound(int32_t id) {
  if (Services().soundTable != nullptr) Services().soundTable->Play(id, 0);
}

}  // namespace

CKeyAssignScene::CKeyAssignScene() {
  if (Services().userKeyAssignment != nullptr) Services().userKeyAssignment->BindFixedDefaults();
}

// Rows outside 0 to kButtonRowCount - 1 give -1.
int32_t CKeyAssignScene::SlotOfRow(int32_t row) {
  return row >= 0 && row < kButtonRowCount ? kRowSlot[row] : -1;
}

int CKeyAssignScene::Initialize() {
  SetUpScreen(kKeyAssignObjectFile);
  if (Services().playerStatus != nullptr) Services().playerStatus->NewGame();
  if (Services().gameParameters != nullptr) Services().gameParameters->ClearStageVariables();
  // The cursor object starts on row 0's line.
  cursorObject_ = Effects().Create(0, kCursorX, kRowY[0], 0, 0);
  return 0;
}

int CKeyAssignScene::Draw() {
  DrawBackground(backgroundImage_);
  Effects().DrawAll();
  if (const CUserKeyAssignment* keys = Services().userKeyAssignment) {
    for (int32_t row = 0; row < kButtonRowCount; ++row) {
      // For example, a slot holding input 4 shows 1; values below 3 are clamped so 0 is shown.
      const int32_t shown = keys->joystickInputs[kRowSlot[row]] - kShownOffset;
      DrawNumber(kDigitImage, kDigitCells, static_cast<uint32_t>(std::max(shown, 0)), kNumberX,
                 kRowY[row] + kNumberYOffset, kDigitStep, 0, kScreenTextKey);
    }
  }
  drawList_.DrawAll();
  return 0;
}

// The lowest released button from 4 to 15 wins. A frame with none keeps waiting_ set, so the scene
// waits until some button is released.
void CKeyAssignScene::TakeButton(uint16_t released) {
  CUserKeyAssignment* keys = Services().userKeyAssignment;
  for (int32_t button = kFirstAssignableButton; button <= kLastAssignableButton; ++button) {
    if ((released & (1u << button)) == 0) continue;
    if (keys != nullptr) {
      uint8_t* slots = keys->joystickInputs;
      const int32_t slot = kRowSlot[cursor_];
      const uint8_t old = slots[slot];
      for (int32_t other = 0; other < kUserKeySlotCount; ++other)
        if (other != slot && slots[other] == button) slots[other] = old;
      slots[slot] = static_cast<uint8_t>(button);
    }
    PlaySound(kSoundChoose);
    waiting_ = 0;
    return;
  }
}

void CKeyAssignScene::MoveAndChoose(const InputRecord& input) {
  // Down is tested after up, so it wins when both are pressed. The confirm below acts on the row
  // the cursor held before this frame's move.
  int32_t next = cursor_;
  if ((input.pressed & kUpBit) != 0) next = kUpLink[cursor_];
  if ((input.pressed & kDownBit) != 0) next = kDownLink[cursor_];
  if ((input.released & kConfirmBit) != 0) {
    PlaySound(kSoundChoose);
    CUserKeyAssignment* keys = Services().userKeyAssignment;
    if (cursor_ == kSaveRow) {
      if (keys != nullptr) {
        // The assignment is applied before it is saved, and leaving_ then stops all further menu
        // input.
        keys->Apply();
        keys->Save(kUserKeyPath);
      }
      leaving_ = 1;
    } else if (cursor_ == kRestoreRow) {
      if (keys != nullptr) keys->RestoreDefaults();
    } else {
      waiting_ = 1;
    }
  }
  if (next != cursor_) {
    cursor_ = next;
    PlaySound(kSoundMove);
  }
}

// Positions are in 1/256 pixel. Each frame covers a quarter of the remaining distance, and at
// least one pixel while any distance is left. From y 128 toward 168 the step is 10, so newY
// becomes 138 × 256.
void CKeyAssignScene::GlideCursor() {
  CGameObject* cursor = Effects().GetObject(cursorObject_);
  if (cursor == nullptr) return;
  const int32_t y = cursor->y >> 8;
  const int32_t distance = kRowY[cursor_] - y;
  int32_t step = distance / 4;
  if (step == 0 && distance != 0) step = distance > 0 ? 1 : -1;
  cursor->newY = (y + step) * 256;
}

int CKeyAssignScene::Update(bool, const InputRecord& input) {
  if (frameCounter_ == 0) StartMusic();
  // From the update where the counter exceeds 30, the menu stays enabled until the scene leaves.
  if (frameCounter_ > 30 && leaving_ == 0) menuEnabled_ = 1;
  ++frameCounter_;
  AdvanceEffects();
  if (menuEnabled_ != 0 && leaving_ == 0) {
    CGameObject* cursor = Effects().GetObject(cursorObject_);
    // While waiting, the cursor shows channel 1 and every input goes to TakeButton, so moving and
    // confirming are suspended.
    if (waiting_ != 0) {
      if (cursor != nullptr) cursor->SwitchChannel(1);
      TakeButton(input.released);
    } else {
      if (cursor != nullptr) cursor->SwitchChannel(0);
      MoveAndChoose(input);
    }
    GlideCursor();
  }
  if (leaving_ != 0) {
    // The fade effect and the scene's end both happen on the sixteenth leaving frame.
    if (leaveCounter_ == 15) {
      CreateEffect(1, 320, 240);
      if (Services().sceneManager != nullptr) Services().sceneManager->EndScene(this);
    }
    ++leaveCounter_;
  }
  RemoveDeadEffects();
  return 0;
}

CScene* CreateKeyAssignScene(const SceneCatalogueEntry&) { return new CKeyAssignScene; }
