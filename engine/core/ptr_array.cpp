/*
 * Holds count_ pointers in one heap block of capacity_ slots. Every insertion grows through
 * SetSize, which fills new slots with null, and callers tell that growth failed because count_ has
 * not changed. Lowering the count never reallocates the block.
 */
#include "engine/core/ptr_array.h"

#include <cstring>
#include <vector>

#include "engine/core/heap.h"

EPtrArray::~EPtrArray() { EPtrArray::FreeItems(); }

// On a heap failure it returns 1 and leaves every field unchanged; a capacity of zero or less just
// frees the block.
int EPtrArray::ReallocItems(int32_t capacity) {
  if (capacity <= 0) {
    FreeItems();
    return 0;
  }
  size_t bytes = sizeof(void*) * static_cast<size_t>(capacity);
  void* block = yamHeapReallocate(nullptr, items_, bytes, 0);
  if (!block) return 1;
  items_ = static_cast<void**>(block);
  capacity_ = capacity;
  if (count_ > capacity_) count_ = capacity_;
  return 0;
}

void EPtrArray::FreeItems() {
  yamHeapFree(nullptr, items_, 0);
  items_ = nullptr;
  capacity_ = 0;
}

void EPtrArray::SetSize(int32_t count, int32_t growthStep) {
  if (count < 0) return;
  if (growthStep != 0) growthStep_ = growthStep;
  int32_t step = growthStep_;
  if (step == 0) step = count_ / 2 > 0 ? count_ / 2 : 1;
  if (!items_ || capacity_ < count) {
    // The capacity is the next multiple of step above count, a full step more when count is
    // already one: count 10 with step 4 gives 12, and count 8 also gives 12.
    if (ReallocItems(count + step - count % step) != 0) return;
  }
  for (int32_t i = count_; i < count; ++i) items_[i] = nullptr;
  count_ = count;
}

void EPtrArray::Reserve(int32_t capacity, int32_t growthStep) {
  if (growthStep != 0) growthStep_ = growthStep;
  // Ignored below the current count; otherwise the block gets exactly capacity slots, which may
  // shrink it.
  if (capacity >= count_) ReallocItems(capacity);
}

void* EPtrArray::GetAt(int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  return items_[index];
}

void EPtrArray::SetAt(int32_t index, void* item) {
  if (index < 0) return;
  if (index >= count_) {
    // Slots skipped on the way to index stay null; if growth failed, index is still past the
    // count.
    SetSize(index + 1);
    if (index >= count_) return;
  }
  items_[index] = item;
}

void EPtrArray::InsertAt(int32_t index, void* item) {
  if (index < 0) return;
  if (index >= count_) {
    SetAt(index, item);
    return;
  }
  int32_t oldCount = count_;
  SetSize(count_ + 1);
  if (count_ != oldCount + 1) return;
  std::memmove(items_ + index + 1, items_ + index,
               sizeof(void*) * static_cast<size_t>(oldCount - index));
  items_[index] = item;
}

void EPtrArray::InsertArray(int32_t index, const EPtrArray& other, int32_t first, int32_t count) {
  if (index < 0 || first < 0 || first >= other.count_) return;
  if (count < 0 || count > other.count_ - first) count = other.count_ - first;
  if (count == 0) return;
  // Copied out first: other may be this array.
  std::vector<void*> inserted(other.items_ + first, other.items_ + first + count);
  int32_t oldCount = count_;
  // Past the end, SetSize leaves the gap before index null; inside the array, the tail first moves
  // up by count.
  if (index >= oldCount) {
    SetSize(index + count);
    if (count_ != index + count) return;
  } else {
    SetSize(oldCount + count);
    if (count_ != oldCount + count) return;
    std::memmove(items_ + index + count, items_ + index,
                 sizeof(void*) * static_cast<size_t>(oldCount - index));
  }
  std::memcpy(items_ + index, inserted.data(), sizeof(void*) * static_cast<size_t>(count));
}

void EPtrArray::RemoveAt(int32_t index, int32_t count) {
  if (index < 0 || index >= count_ || count <= 0) return;
  // A count past the end is cut to the rest: at index 3 of 5, a count of 9 removes 2.
  if (count > count_ - index) count = count_ - index;
  std::memmove(items_ + index, items_ + index + count,
               sizeof(void*) * static_cast<size_t>(count_ - index - count));
  SetSize(count_ - count);
}

void EPtrArray::RemoveAll() {
  FreeItems();
  count_ = 0;
}

int32_t EPtrArray::Add(void* item) {
  int32_t index = count_;
  InsertAt(index, item);
  return index;
}

int32_t EPtrArray::Find(const void* item) const {
  // Compares addresses only, so a null item finds the first null slot, such as a gap that SetAt
  // left.
  for (int32_t i = 0; i < count_; ++i)
    if (items_[i] == item) return i;
  return -1;
}
