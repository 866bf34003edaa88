#pragma once
// The sound table: maps sound ids to sound files, owns the game's one
// mixing server, keeps the sounds of the current scene loaded and starts,
// stops and turns sounds up or down by id. Defined once at start-up from
// "Sound\DefineSound.txt", then filled per scene or stage from a load list.
// Negative ids are accepted by the play and volume operations and do
// nothing.
#include <cstdint>

#include "engine/core/strings.h"
#include "engine/core/yam_object.h"
#include "engine/sound/tuv_sound_stream.h"
#include "engine/sound/wave_mixing_server.h"

inline constexpr const char* kSoundDefinitionPath = "Sound\\DefineSound.txt";

class CSoundTable {
 public:
  YAM_HEAP_OPERATORS

  CSoundTable();
  ~CSoundTable();
  CSoundTable(const CSoundTable&) = delete;
  CSoundTable& operator=(const CSoundTable&) = delete;

  // Parses the definition file, then opens the mixing server.
  void Define(const char* path);
  // Makes the load list the resident set and loads it. 1 when not defined
  // or when a sound cannot be decoded, else 0.
  int LoadList(const char* path);

  // Starts an effect (at most once per frame per id).
  void Play(int32_t id, int32_t loop);
  // Starts a piece of music: looping, and marked as music.
  void PlayMusic(int32_t id);
  void Stop(int32_t id);
  void SetVolume(int32_t id, float volume);
  float GetVolume(int32_t id) const;
  // Every sound back to full volume and stopped.
  void StopAll();
  // Called once a frame by the scene manager.
  void FrameStep();

  bool IsDefined() const { return defined_ != 0; }
  int32_t GetCount() const { return count_; }
  // False for ids outside the table.
  bool IsResident(int32_t id) const { return IsValid(id) && resident_[id] != 0; }
  bool IsMusic(int32_t id) const { return IsValid(id) && music_[id] != 0; }
  bool IsStarted(int32_t id) const { return IsValid(id) && started_[id] != 0; }
  // The sound object and file path of an id, null outside the table.
  TUVSoundStream* GetSound(int32_t id) { return IsValid(id) ? &sounds_[id] : nullptr; }
  const TUVSoundStream* GetSound(int32_t id) const { return IsValid(id) ? &sounds_[id] : nullptr; }
  const EString* GetPath(int32_t id) const { return IsValid(id) ? &paths_[id] : nullptr; }
  EWaveMixingServer& GetServer() { return server_; }

 private:
  // Buffer time, sample rate, channels and bits the server is opened with.
  static constexpr uint32_t kServerMilliseconds = 350;
  static constexpr uint32_t kServerIgnored = 33;
  static constexpr uint32_t kServerRate = 44100;
  static constexpr uint32_t kServerChannels = 2;
  static constexpr uint32_t kServerBits = 16;
  // Leads of effects and music.
  static constexpr uint32_t kEffectLeadMs = 20;
  static constexpr uint32_t kMusicLeadMs = 33;

  bool IsValid(int32_t id) const { return id >= 0 && id < count_; }
  void Allocate(int32_t count);
  void FreeArrays();
  void ReadList(const char* path);
  // Opens and decodes one resident id; false when the file was there but
  // could not be read (the rest of the list is then not loaded).
  bool LoadSound(int32_t id);
  void Start(int32_t id, bool loop, uint32_t leadMs);

  // Declared first so that it is closed after the sounds that play on it.
  EWaveMixingServer server_;
  int32_t defined_ = 0;
  int32_t count_ = 0;
  TUVSoundStream* sounds_ = nullptr;
  EString* paths_ = nullptr;
  uint8_t* resident_ = nullptr;
  uint8_t* music_ = nullptr;
  uint8_t* started_ = nullptr;
  float* volume_ = nullptr;
  int32_t nextDefinition_ = 0;  // the id the next #setsound defines
};
