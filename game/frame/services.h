#pragma once
// The process-wide pointers to the services the application owns. They are
// set during the application's initialisation and stay valid until it is
// destroyed; game code reaches the services only through them.

class CSceneManager;
class CImageTable;
class CSoundTable;
class CSpriteTable;
class CMotionTable;
class CGameParameters;
class CPlayerStatus;
class JoyStickManager;
class CKeyTable;
class CUserKeyAssignment;

struct GameServices {
  CSceneManager* sceneManager = nullptr;
  CImageTable* imageTable = nullptr;
  CSoundTable* soundTable = nullptr;
  CSpriteTable* spriteTable = nullptr;
  CMotionTable* motionTable = nullptr;
  CGameParameters* gameParameters = nullptr;
  CPlayerStatus* playerStatus = nullptr;
  JoyStickManager* joyStickManager = nullptr;
  CKeyTable* keyTable = nullptr;
  CUserKeyAssignment* userKeyAssignment = nullptr;
};

inline GameServices gServices;
