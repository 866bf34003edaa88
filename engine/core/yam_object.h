#pragma once
// The root of every engine class: a virtual destructor and a runtime class
// scheme answered by name. A class names itself with YAM_RUNTIME_CLASS; one
// with two engine bases uses YAM_RUNTIME_CLASS2 so that DynamicCast returns
// the correctly adjusted pointer for either base.
//
// Engine objects live on the global heap: new and delete of every class
// derived from YAMObject go through yamHeapAllocate and yamHeapFree. A
// failed allocation gives a null pointer and the object is not constructed.
#include <cstddef>
#include <new>

#include "engine/core/heap.h"

int yamCompareText(const char* a, const char* b);  // strings.cpp: null counts as empty

// new and delete on the global heap, for a class body; a failed
// allocation gives null and nothing is constructed.
#define YAM_HEAP_OPERATORS                                                            \
  static void* operator new(std::size_t size) noexcept {                             \
    return yamHeapAllocate(nullptr, size, 0);                                         \
  }                                                                                   \
  static void* operator new[](std::size_t size) noexcept {                           \
    return yamHeapAllocate(nullptr, size, 0);                                         \
  }                                                                                   \
  static void* operator new(std::size_t, void* place) noexcept { return place; }     \
  static void operator delete(void* data) noexcept { yamHeapFree(nullptr, data, 0); } \
  static void operator delete[](void* data) noexcept { yamHeapFree(nullptr, data, 0); } \
  static void operator delete(void*, void*) noexcept {}

class YAMObject {
 public:
  YAMObject() = default;
  YAMObject(const YAMObject&) = default;
  YAMObject& operator=(const YAMObject&) = default;
  virtual ~YAMObject() = default;

  YAM_HEAP_OPERATORS

  virtual const char* GetClassName() const { return "YAMObject"; }
  virtual int IsKindOf(const char* name) const { return yamCompareText(name, "YAMObject") == 0; }
  // This object, adjusted to the named class, or null.
  virtual void* DynamicCast(const char* name) {
    return yamCompareText(name, "YAMObject") == 0 ? this : nullptr;
  }
};

// Converts an engine object to T when its runtime class says it is one.
template <typename T, typename From>
T* yam_cast(From* object, const char* className) {
  return object ? static_cast<T*>(object->DynamicCast(className)) : nullptr;
}

#define YAM_RUNTIME_CLASS(Class, Base)                                               \
 public:                                                                             \
  const char* GetClassName() const override { return #Class; }                       \
  int IsKindOf(const char* name) const override {                                    \
    return yamCompareText(name, #Class) == 0 ? 1 : Base::IsKindOf(name);             \
  }                                                                                  \
  void* DynamicCast(const char* name) override {                                     \
    return yamCompareText(name, #Class) == 0 ? static_cast<void*>(this)              \
                                             : Base::DynamicCast(name);              \
  }

#define YAM_RUNTIME_CLASS2(Class, Base1, Base2)                                      \
 public:                                                                             \
  const char* GetClassName() const override { return #Class; }                       \
  int IsKindOf(const char* name) const override {                                    \
    if (yamCompareText(name, #Class) == 0) return 1;                                 \
    return Base1::IsKindOf(name) ? 1 : Base2::IsKindOf(name);                        \
  }                                                                                  \
  void* DynamicCast(const char* name) override {                                     \
    if (yamCompareText(name, #Class) == 0) return static_cast<void*>(this);          \
    if (void* p = Base1::DynamicCast(name)) return p;                                \
    return Base2::DynamicCast(name);                                                 \
  }
