#pragma once
// The services the application owns, reached by game code through one
// installed table. The application installs its table once while it
// initialises; tests and benchmarks install theirs with a guard object.
// A caller that cannot do its work without a service asks for it with
// NeedService: a missing one stops a debug build with the service's name.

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

// The installed table; every pointer null while none is installed.
const GameServices& Services();

// Installs a table for its lifetime and puts back the one it replaced.
// Guards nest; each must end before the one installed before it.
class ScopedGameServices {
 public:
  explicit ScopedGameServices(const GameServices& services = {});
  ~ScopedGameServices();
  ScopedGameServices(const ScopedGameServices&) = delete;
  ScopedGameServices& operator=(const ScopedGameServices&) = delete;

  // The installed table, for filling in as the owner's parts come up.
  GameServices& Table() { return services_; }

 private:
  GameServices services_;
  const GameServices* previous_;
};

// Reports the missing service `name` on stderr and aborts.
void ReportMissingService(const char* name);

// A service the caller needs: in a debug build a null one is reported and
// stops the program; a release build hands the null on to the caller's
// fallback.
template <typename Service>
Service* NeedService(Service* service, const char* name) {
#ifndef NDEBUG
  if (service == nullptr) ReportMissingService(name);
#else
  (void)name;
#endif
  return service;
}
