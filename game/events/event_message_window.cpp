#include "game/events/event_scene.h"

// The message is drawn straight over the frame buffer after the objects,
// with font objects built anew every frame.
void CEventScene::DrawMessage() {
  message_.SettleClock();
  message_.UpdateCompletion();
}
