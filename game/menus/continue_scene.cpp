/*
 * The continue screen's frame steps. Frame 10 creates the menu object and frame 18 switches the
 * title channel. Once the menu is enabled, input moves the cursor and a confirm release makes the
 * choice. After that, StepLeaving either goes to the title or ends this scene, taking one continue
 * when the player goes on.
 */
#include "game/menus/continue_scene.h"

#include "game/frame/services.h"
#include "game/objects/object_frame.h"
#include "game/scene/scene_manager.h"
#include "game/play/player_status.h"

namespace {
constexpr uint16_t kConfirmBit = 1u << kButtonConfirm;
constexpr uint16_t kSecondBit = 1u << kButtonSecond;
constexpr int32_t kNo = 1;
constexpr int32_t kDigitsImage = 251;
constexpr uint32_t kNumberKey = 256;
}  // namespace

CContinueScene::CContinueScene(const char* objectSettingFile)
    : CChoiceScene(objectSettingFile, 0) {}

int CContinueScene::Initialize() {
  SetUpScreen();
  // Digit d's cell starts at x = 20d; for example, d = 3 gives {60, 0, 79, 22}.
  for (int d = 0; d < 10; ++d) digits_[d] = {20 * d, 0, 20 * d + 19, 22};
  return 0;
}

int CContinueScene::Draw() {
  DrawEffects(*this);
  const CPlayerStatus* status = Services().playerStatus;
  if (frameCounter_ > 9 && status != nullptr) {
    // A negative count shows as 0, and do-while draws 0 as one digit. Digits run right to left
    // from x 240 in 18-pixel steps, so 12 puts 2 at 240 and 1 at 222.
    auto value = static_cast<uint32_t>(status->continues < 0 ? 0 : status->continues);
    int32_t x = 240;
    do {
      drawList_.AddRequest(kDigitsImage, kNumberKey, x, 270, 0, 0, &digits_[value % 10], 0,
                           0xFFFFFF, 0, 0.0, 0.0, 0.0, 0, 1.0, 1.0, 0.0, nullptr, 0, 0);
      x -= 18;
      value /= 10;
    } while (value != 0);
  }
  drawList_.DrawAll();
  return 0;
}

int CContinueScene::Update(bool, const InputRecord& input) {
  if (frameCounter_ == 10) CreateMenuObject();
  if (frameCounter_ == 18) SwitchTitle(1);
  AdvanceFrame();

  if (menuEnabled_ != 0) {
    const int32_t before = cursor_;
    MoveCursor(input.pressed);
    // The second button overrides any direction pressed in the same frame and forces no.
    if ((input.pressed & kSecondBit) != 0) cursor_ = kNo;
    ShowCursor(cursor_ != before);
    if ((input.released & kConfirmBit) != 0) {
      PlaySound(20);
      chosen_ = 1;
      refused_ = cursor_ == kNo ? 1 : 0;
    }
  }

  if (chosen_ != 0) {
    // Going on costs a continue, five frames after the choice.
    if (refused_ == 0 && leaveCounter_ == 5 && Services().playerStatus != nullptr)
      --Services().playerStatus->continues;
    StepLeaving(refused_ != 0);
  }
  RemoveDeadEffects(*this);
  return 0;
}

CScene* CreateContinueScene(const SceneCatalogueEntry& entry) {
  return new CContinueScene(entry.dataFile.c_str());
}
