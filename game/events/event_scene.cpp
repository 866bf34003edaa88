/*
 * Plays an event: each Update reads script statements until a timed wait, an input wait or the
 * end, while a list of timed moves and volume changes steps every frame and the effect object pool
 * updates and clears its dead. Script slots hold pointers to pool objects, and they are dropped
 * once the pool has removed the object, so later commands through that slot find null. Input first
 * completes the typing message, then ends an input wait. Once an end or a skip has been seen and
 * no tween is left, the scene asks the scene manager to end it.
 */
#include "game/events/event_scene.h"

#include <algorithm>

#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/object_geometry.h"
#include "game/resources/game_parameters.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_manager.h"

namespace {

constexpr const char* kEffectTypeFile = "Object\\Obj_EF.txt";
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kInstructionImageFirst = 260;
constexpr int32_t kInstructionImageLast = 267;
constexpr uint16_t kContinueBit = 1u << 4;  // released: one step, or the skip
constexpr uint16_t kHurryBit = 1u << 5;     // held: one step every frame
// Input is ignored until Update has counted two frames.
constexpr uint32_t kFirstInputFrame = 2;
// Values of skipMode_; 0 means no skip is armed.
constexpr int32_t kSkipClearApplica = 1;
constexpr int32_t kSkipClearReminisce = 2;
// More slots than an object pool can ever hold are of no use; a script
// asking for millions must not take the memory for them.
constexpr int32_t kSlotLimit = 32768;

}  // namespace

CEventScene::CEventScene(const char* scriptPath) : scriptPath_(scriptPath) {}

int CEventScene::Initialize() {
  // Only the effect family's manager is set up here, and Update and Draw use no other family.
  CObjectManager& effects = objectManagers_[kFamilyEf];
  effects.SetDrawList(&drawList_);
  effects.SetStage(this);
  effects.SetFamilyFlags(kFamilyPoolFlags[kFamilyEf]);
  effects.LoadTypes(kEffectTypeFile);
  SetGeometry(kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, kScreenWidth,
              kScreenHeight);
  script_.Load(scriptPath_.GetText());
  // Resets the typing speed to 2 frames per character and clears the completion and clock, but
  // leaves the message text as it was.
  message_.Reset();
  waitCounter_ = 0;
  waitingForInput_ = 0;
  skipMode_ = 0;
  // Only the instructions event preloads images 260 to 267, and only when an image table exists.
  if (number_ == kInstructionsEventNumber) {
    if (CImageTable* images = Services().imageTable) {
      for (int32_t id = kInstructionImageFirst; id <= kInstructionImageLast; ++id) images->Load(id);
    }
  }
  return 0;
}

void CEventScene::LoadScript(YAMFileObject& file) {
  script_.Load(file);
  message_.Reset();
}

int CEventScene::Update(bool, const InputRecord& input) {
  // Worked out before this frame's statements run. Once ended_ is set, no input reaches
  // HandleInput, so a skip press cannot end and save a second time.
  inputAllowed_ = frameCounter_ >= kFirstInputFrame && ended_ == 0 ? 1 : 0;
  if (inputAllowed_ != 0) HandleInput(input);
  // The typing clock advances once per Update, before drawing. At speed 2, a 5-character message
  // shows all its glyphs at clock 10 and counts as complete from clock 20.
  message_.Tick();
  ++frameCounter_;
  CObjectManager& effects = objectManagers_[kFamilyEf];
  effects.UpdateAreaFlags();
  effects.UpdateAll();
  // Checked before this frame's statements and tweens, so the scene ends on the Update after the
  // end is read or the last tween is erased.
  if (ended_ != 0 && tweens_.empty()) {
    if (CSceneManager* scenes = Services().sceneManager) scenes->EndScene(this);
  }
  // A WaitTime of N read here sets the counter to N, and the decrement below already counts this
  // frame. With N = 3, the next statement is read three Updates later; N of 0 or below does not
  // stop reading.
  if (waitCounter_ <= 0) ReadStatements();
  waitCounter_ = waitCounter_ > 0 ? waitCounter_ - 1 : 0;
  StepTweens();
  // Removal runs after commands and tweens, and the slots then forget the removed objects before
  // any later command can reach them.
  effects.EndAll();
  effects.KillDead();
  effects.Recycle();
  ForgetRemovedObjects();
  return 0;
}

void CEventScene::HandleInput(const InputRecord& input) {
  // A continue release with a skip armed ends the scene and saves the parameters at once, without
  // waiting for the script, and still calls Continue.
  if ((input.released & kContinueBit) != 0) {
    if (skipMode_ == kSkipClearApplica || skipMode_ == kSkipClearReminisce) {
      ended_ = 1;
      if (CGameParameters* parameters = Services().gameParameters)
        parameters->Save(kSaveDataPath);
    }
    Continue();
  }
  // Holding this bit calls Continue every frame: one frame completes the message and the next ends
  // an input wait. A release and a hold in the same frame can do both.
  if ((input.held & kHurryBit) != 0) Continue();
}

void CEventScene::Continue() {
  // Presses during a timed wait are dropped, not queued.
  if (waitCounter_ > 0) return;
  // The next DrawMessage moves the clock to full length, so the flag set here survives its
  // recomputation.
  if (message_.IsComplete() == 0)
    message_.Complete();
  else if (waitingForInput_ != 0)
    waitingForInput_ = 0;
}

void CEventScene::ReadStatements() {
  EventStatement statement;
  // Stops at an input wait, an end, or a statement that sets a positive wait; every other
  // statement runs in the same frame, however many there are.
  while (waitingForInput_ == 0 && ended_ == 0) {
    // Ignored statements still return true with command None, so only the end of the text stops
    // the loop here.
    if (!script_.ReadNext(statement)) return;
    Execute(statement);
    if (waitCounter_ > 0) return;
  }
}

void CEventScene::Execute(const EventStatement& statement) {
  const int32_t* a = statement.arguments;
  switch (statement.command) {
    // Negative times act as zero, because Update clamps the counter at zero and ReadStatements
    // only stops on a positive one.
    case EventCommand::WaitTime: waitCounter_ = a[0]; break;
    case EventCommand::WaitInput: waitingForInput_ = 1; break;
    case EventCommand::EndScript: ended_ = 1; break;
    case EventCommand::Message: message_.Start(statement.text); break;
    case EventCommand::SetTextSpeed: message_.SetSpeed(a[0]); break;
    // The script gives left, right, top, bottom, so "40,440,380,470" gives the default rectangle.
    case EventCommand::SetTextSpace: textRect_ = {a[0], a[2], a[1], a[3]}; break;
    case EventCommand::SetFontColor: fontColor_ = static_cast<uint32_t>(a[0]); break;
    case EventCommand::SetFontSize: fontSize_ = a[0]; break;
    case EventCommand::SetStyleItalic: italic_ = a[0] != 0 ? 1 : 0; break;
    case EventCommand::SetStyleBold: bold_ = a[0] != 0 ? 1 : 0; break;
    case EventCommand::SetObjectMax:
      // Growing adds null slots; shrinking forgets the objects in the dropped slots without
      // deleting them. A negative count gives no slots.
      slots_.resize(static_cast<size_t>(std::clamp(a[0], 0, kSlotLimit)), nullptr);
      break;
    case EventCommand::SetNextScene:
      if (CSceneManager* scenes = Services().sceneManager) scenes->PushScene(a[0]);
      break;
    case EventCommand::SkipClearApplica:
    case EventCommand::SkipClearReminisce:
    case EventCommand::ClearApplica:
    case EventCommand::ClearReminisce: ExecuteClearCommand(statement.command); break;
    case EventCommand::ObjectCreate:
    case EventCommand::ObjectChannel:
    case EventCommand::ObjectPriority:
    case EventCommand::ObjectMove:
    case EventCommand::ObjectMoveSlow:
    case EventCommand::ObjectDelete: ExecuteObjectCommand(statement); break;
    case EventCommand::PlayBgm:
    case EventCommand::StopBgm:
    case EventCommand::PlaySound:
    case EventCommand::StopSound:
    case EventCommand::SetVolume:
    case EventCommand::SetVolumeChange: ExecuteSoundCommand(statement); break;
    case EventCommand::None: break;
  }
}

CGameObject* CEventScene::GetSlotObject(int32_t slot) const {
  if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) return nullptr;
  return slots_[static_cast<size_t>(slot)];
}

void CEventScene::ExecuteObjectCommand(const EventStatement& statement) {
  const int32_t* a = statement.arguments;
  const int32_t slot = a[0];
  if (statement.command == EventCommand::ObjectCreate) {
    // Out-of-range slots are ignored, and an object already in the slot is replaced, not deleted.
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) return;
    CObjectManager& effects = objectManagers_[kFamilyEf];
    slots_[static_cast<size_t>(slot)] = effects.GetObject(effects.Create(a[1], a[2], a[3], 0, 0));
    return;
  }
  if (statement.command == EventCommand::ObjectMoveSlow) {
    // A tween is queued only for a slot that holds an object now. StepTweens looks the slot up
    // again each frame, so after the object is removed the tween only counts down its frames.
    if (GetSlotObject(slot) != nullptr)
      tweens_.push_back({slot, a[1], EventTween::kMove, a[2], a[3]});
    return;
  }
  CGameObject* object = GetSlotObject(slot);
  if (object == nullptr) return;
  switch (statement.command) {
    case EventCommand::ObjectChannel: object->SwitchChannel(a[1]); break;
    case EventCommand::ObjectPriority: object->layer = static_cast<int16_t>(a[1]); break;
    case EventCommand::ObjectMove:
      object->x = object->newX = geometry::ToFixed(a[1]);
      object->y = object->newY = geometry::ToFixed(a[2]);
      break;
    // The object is only marked through its life; the slot is cleared once the pool reports it not
    // in use or not alive.
    case EventCommand::ObjectDelete: object->life = 0; break;
    default: break;
  }
}

void CEventScene::ExecuteSoundCommand(const EventStatement& statement) {
  const int32_t* a = statement.arguments;
  if (statement.command == EventCommand::SetVolumeChange) {
    // The arguments are sound id, frames and hundredths per frame. The change is queued even
    // without a sound table, and then it only counts down.
    tweens_.push_back({a[0], a[1], EventTween::kVolume, a[2], 0});
    return;
  }
  CSoundTable* sounds = Services().soundTable;
  if (sounds == nullptr) return;
  switch (statement.command) {
    case EventCommand::PlayBgm: sounds->PlayMusic(a[0]); break;
    case EventCommand::PlaySound: sounds->Play(a[0], 0); break;
    case EventCommand::StopBgm:
    case EventCommand::StopSound: sounds->Stop(a[0]); break;
    case EventCommand::SetVolume:
      // The second argument is a percentage: 50 gives 0.5, and any negative value gives 0.
      sounds->SetVolume(a[0], std::max(0.0f, static_cast<float>(a[1]) / 100.0f));
      break;
    default: break;
  }
}

void CEventScene::ExecuteClearCommand(EventCommand command) {
  CGameParameters* parameters = Services().gameParameters;
  if (parameters == nullptr) return;
  switch (command) {
    case EventCommand::SkipClearApplica:
      // A skip is armed only for an ending already cleared, and it takes effect on the next
      // continue release.
      if (parameters->firstClearFlag != 0) skipMode_ = kSkipClearApplica;
      break;
    case EventCommand::SkipClearReminisce:
      if (parameters->secondClearFlag != 0) skipMode_ = kSkipClearReminisce;
      break;
    case EventCommand::ClearApplica:
      parameters->firstClearFlag = 1;
      // The clear flag is saved as soon as the command runs, not when the scene ends.
      parameters->Save(kSaveDataPath);
      break;
    case EventCommand::ClearReminisce:
      parameters->secondClearFlag = 1;
      parameters->Save(kSaveDataPath);
      break;
    default: break;
  }
}

void CEventScene::StepTweens() {
  CSoundTable* sounds = Services().soundTable;
  for (EventTween& tween : tweens_) {
    // Frames drop before the tween acts, and the tween is erased once frames fall below zero, so
    // frames = 3 acts on four Updates.
    tween.frames = geometry::WrapSubtract(tween.frames, 1);
    if (tween.kind == EventTween::kMove) {
      if (CGameObject* object = GetSlotObject(tween.target)) {
        const int32_t dx = geometry::WrapMultiply(tween.amount, geometry::Cosine(tween.angle));
        const int32_t dy = geometry::WrapMultiply(tween.amount, geometry::Sine(tween.angle));
        // The target is taken from the current x and y each frame, so every Update asks for one
        // step of amount times the cosine or sine, over 65536, from where the object stands.
        object->newX = geometry::WrapAdd(object->x, dx / 65536);
        object->newY = geometry::WrapAdd(object->y, dy / 65536);
      }
    } else if (tween.kind == EventTween::kVolume && sounds != nullptr) {
      // Adds amount/100 per frame, clamped to 0..1: an amount of -5 with frames = 19 takes full
      // volume to silence over 20 Updates.
      const float volume =
          sounds->GetVolume(tween.target) + static_cast<float>(tween.amount) / 100.0f;
      sounds->SetVolume(tween.target, std::clamp(volume, 0.0f, 1.0f));
    }
  }
  // Erased after the loop, so no element is removed while the loop walks the vector.
  std::erase_if(tweens_, [](const EventTween& tween) { return tween.frames < 0; });
}

// Runs after the pool removed its dead: a slot never follows an object
// whose pool slot may be handed to another object next frame.
void CEventScene::ForgetRemovedObjects() {
  for (CGameObject*& object : slots_)
    if (object != nullptr && (object->inUse == 0 || object->alive == 0)) object = nullptr;
}

int CEventScene::Draw() {
  // The effect objects draw first, the draw list is then sorted by key and flushed, and the
  // message is drawn last so it lies over both.
  objectManagers_[kFamilyEf].DrawAll();
  drawList_.DrawAll();
  DrawMessage();
  return 0;
}

CScene* CreateEventScene(const SceneCatalogueEntry& entry) {
  // The catalogue entry's data file becomes the script path that Initialize loads.
  return new CEventScene(entry.dataFile.c_str());
}
