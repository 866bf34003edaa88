#pragma once
// The sound table: maps sound ids to sound files, owns the game's one
// mixing server, keeps the sounds of the current scene loaded and starts,
// stops and turns sounds up or down by id. Defined once at start-up from
// "Sound\DefineSound.txt", then filled per scene or stage from a load list.
// Negative ids are accepted by the play and volume operations and do
// nothing.
#include <cstdint>

inline constexpr const char* kSoundDefinitionPath = "Sound\\DefineSound.txt";

class CSoundTable {
 public:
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

  // Implementation members follow.
};
