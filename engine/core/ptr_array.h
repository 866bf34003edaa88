#pragma once
// A growable array of pointers. The plain array never owns its elements;
// EOwningPtrArray<T> deletes its elements when it is destroyed.
#include <cstdint>

#include "engine/core/yam_object.h"

class EPtrArray : public YAMObject {
  YAM_RUNTIME_CLASS(EPtrArray, YAMObject)

 public:
  EPtrArray() = default;
  EPtrArray(const EPtrArray&) = delete;
  EPtrArray& operator=(const EPtrArray&) = delete;
  ~EPtrArray() override;

  // Reallocates the block to exactly capacity pointers, keeping the content.
  virtual int ReallocItems(int32_t capacity);
  virtual void FreeItems();

  // A nonzero growth step is remembered; with none the array grows by half
  // its current count (at least 1) each time the block is too small.
  void SetSize(int32_t count, int32_t growthStep = 0);
  void Reserve(int32_t capacity, int32_t growthStep = 0);

  void* GetAt(int32_t index) const;
  void SetAt(int32_t index, void* item);
  void InsertAt(int32_t index, void* item);
  // Inserts count items of other from its item first on (count -1: to its end).
  void InsertArray(int32_t index, const EPtrArray& other, int32_t first, int32_t count = -1);
  void RemoveAt(int32_t index, int32_t count = 1);
  void RemoveAll();

  // Appends at the end; the new item's index.
  int32_t Add(void* item);
  // The index of item, or -1.
  int32_t Find(const void* item) const;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetGrowthStep() const { return growthStep_; }
  void** GetItems() const { return items_; }

 protected:
  void** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t growthStep_ = 0;
};

// An array that owns its elements: destroying it deletes them, last first.
template <typename T>
class EOwningPtrArray : public EPtrArray {
 public:
  EOwningPtrArray() = default;
  ~EOwningPtrArray() override { DeleteAll(); }

  T* GetAt(int32_t index) const { return static_cast<T*>(EPtrArray::GetAt(index)); }

  // Deletes every element from the last to the first, then frees the block.
  // An element's destructor may remove entries of this array, so the count
  // is read again after each deletion; the slot is cleared first so that an
  // element is never reached twice.
  void DeleteAll() {
    for (int32_t i = count_ - 1; i >= 0;) {
      if (i >= count_) {
        i = count_ - 1;
        continue;
      }
      T* element = static_cast<T*>(items_[i]);
      items_[i] = nullptr;
      delete element;
      --i;
    }
    RemoveAll();
  }
};
