#pragma once
// File objects: the abstract YAMFileObject, the disk file ERawFile and the
// memory block EMemoryFile. Every operation of a concrete file takes the
// object's lock, so one file object may be shared between threads.
#include <cstdint>

#include "engine/core/strings.h"
#include "engine/core/yam_object.h"
#include "platform/file.h"
#include "platform/sync.h"

// Bits of the attribute word.
inline constexpr uint32_t kFileCreate = 1;      // make a new file instead of opening one
inline constexpr uint32_t kFileRead = 2;
inline constexpr uint32_t kFileWrite = 4;       // memory file: the block is owned and grows
inline constexpr uint32_t kFileShareRead = 16;
inline constexpr uint32_t kFileShareWrite = 32;

// The attribute words the engine opens its files with.
inline constexpr uint32_t kFileOpenData = kFileRead | kFileShareRead;                      // 18
inline constexpr uint32_t kFileCreateShared = kFileCreate | kFileWrite | kFileShareWrite;  // 37
inline constexpr uint32_t kFileCreateAlone = kFileCreate | kFileWrite;                     // 5

inline constexpr int kSeekBegin = 0;
inline constexpr int kSeekCurrent = 1;
inline constexpr int kSeekEnd = 2;

class YAMFileObject : public YAMObject {
  YAM_RUNTIME_CLASS(YAMFileObject, YAMObject)

 public:
  YAMFileObject() = default;
  YAMFileObject(const YAMFileObject&) = delete;
  YAMFileObject& operator=(const YAMFileObject&) = delete;

  // A new file object on the same data with a position of its own where
  // the kind of file allows it; null when none can be made.
  virtual YAMFileObject* Duplicate() = 0;
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  virtual uint32_t GetLength() = 0;
  // origin: kSeekBegin, kSeekCurrent or kSeekEnd; the new position.
  virtual uint32_t Seek(int32_t offset, int origin) = 0;
  virtual uint32_t GetPosition() = 0;
  // 0 on success; a file that cannot be cut reports 1.
  virtual int SetEndOfFile() { return 1; }

  uint32_t GetAttributes() const { return attributes_; }

 protected:
  platform::CriticalSection lock_;
  uint32_t attributes_ = 0;
};

class ERawFile : public YAMFileObject {
  YAM_RUNTIME_CLASS(ERawFile, YAMFileObject)

 public:
  ERawFile() = default;
  ~ERawFile() override;

  // 0 on success; 1 when the file cannot be opened (the attribute word is
  // then 0). Closes the file first.
  int Open(const char* path, uint32_t attributes);
  void Close();
  bool IsOpen() const { return handle_.IsOpen(); }

  // A read-only file is opened again by its path, which gives the copy a
  // position of its own; otherwise the handle is shared with the copy.
  YAMFileObject* Duplicate() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint32_t GetLength() override;
  uint32_t Seek(int32_t offset, int origin) override;
  uint32_t GetPosition() override;
  int SetEndOfFile() override;

  // The full path looked up when the file was opened, and its name part.
  const EString& GetPath() const { return path_; }
  const char* GetFileName() const { return path_.GetText() + nameOffset_; }

 private:
  void KeepPath(const EString& fullPath);

  platform::FileHandle handle_;
  EString path_;
  uint32_t nameOffset_ = 0;
};

class EMemoryFile : public YAMFileObject {
  YAM_RUNTIME_CLASS(EMemoryFile, YAMFileObject)

 public:
  EMemoryFile() = default;
  ~EMemoryFile() override;

  // An owned, growable block of capacity bytes; 1 when it cannot be had.
  int Create(uint32_t capacity);
  // The caller's block, read only and not owned.
  void Open(void* block, uint32_t size);
  // Frees an owned block; the file is then empty.
  void Release();

  // A new owned memory file holding the same content, at position 0.
  YAMFileObject* Duplicate() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint32_t GetLength() override;
  uint32_t Seek(int32_t offset, int origin) override;
  uint32_t GetPosition() override;
  int SetEndOfFile() override;

  const uint8_t* GetData() const { return block_; }
  uint32_t GetCapacity() const { return capacity_; }

 private:
  // Makes the owned block hold at least end bytes; false when it cannot.
  bool Grow(uint32_t end, uint32_t count);

  uint8_t* block_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  uint32_t capacity_ = 0;
};
