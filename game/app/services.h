#pragma once
// The process-wide pointers to the services the application owns. They are
// set during the application's initialisation and stay valid until it is
// destroyed; game code reaches the services only through them.

class CSceneManager;

struct GameServices {
  CSceneManager* sceneManager = nullptr;
  // The image, sound, sprite and motion tables, the game parameter record,
  // the player status record, the joystick manager, the key table and the
  // user key assignment join here as they are built.
};

inline GameServices gServices;
