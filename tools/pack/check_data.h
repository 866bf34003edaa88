#pragma once
// The data checker behind `halvo-pack check`: loads the game's data the way
// the game does, scene by scene from the title along every scene the
// program and the data name, and reports to a CheckReport what an author
// should know (the game's loaders report the syntax; the checker adds the
// references and the files that do not load).
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "check_report.h"
#include "game/objects/motion_table.h"
#include "game/objects/object_manager.h"
#include "game/objects/sprite_table.h"
#include "game/play/player_status.h"
#include "game/resources/game_parameters.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene.h"

namespace pack {

class DataChecker {
 public:
  // The working directory must be the data folder.
  explicit DataChecker(CheckReport& report);
  void Run();

 private:
  // A setimage or setsound statement: the file and where it is named.
  struct Definition {
    std::string path;
    CommandPosition at;
  };
  struct Argument {
    int32_t value;
    CommandPosition at;
  };

  static void OnStatement(void* self, const EStreamWideString& arguments,
                          const CommandFileContext& context);
  void CheckStatement(const EStreamWideString& arguments, const CommandFileContext& context);
  static std::vector<Argument> ReadArguments(const EStreamWideString& arguments,
                                             const CommandFileContext& context, int count);

  void DefineTables();
  void DecodePictures();
  void DecodeSounds();

  // Queues a scene number once; byFile empty when the program names it.
  void Schedule(int32_t number, const std::string& byFile, CommandPosition at);
  void CheckScene(int32_t number);
  void CheckStage(const std::string& path, int32_t character);
  void CheckStory(const std::string& path, bool finale);
  void CheckEvent(const std::string& path);
  void CheckScreen(const std::string& typeFile, const char* imageList, const char* soundList);
  void LoadTypes(CObjectManager& pool, const std::string& path);
  // The items and effects the types of a scene's pools leave behind, and
  // the stage title effect, against the scene's item and effect types.
  void CheckLeftBehind(CScene& scene);

  // Reports an id outside a table of count entries; true when it is inside.
  bool CheckId(const std::string& file, CommandPosition at, int32_t id, int32_t count,
               const char* what, const char* definedBy);
  bool Exists(const std::string& path) const;

  CheckReport& report_;
  CImageTable images_;
  CSoundTable sounds_;
  CSpriteTable sprites_;
  CMotionTable motions_;
  CGameParameters parameters_;
  CPlayerStatus status_;
  std::vector<Definition> pictures_;
  std::vector<Definition> soundFiles_;
  int32_t rectCount_ = 0;       // of the sprite pattern being read
  int32_t effectTypeCount_ = 0;  // of the scene whose event is read
  // References to item and effect types read since the last scene check:
  // setetc's item type, shot-down effect, vanish effect; setstagetitleid.
  struct TypeReference {
    std::string file;
    Argument type;
    int family;
  };
  std::vector<TypeReference> typeReferences_;
  std::deque<int32_t> queue_;
  std::set<int32_t> scheduled_;
};

}  // namespace pack
