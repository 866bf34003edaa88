#pragma once
// The motion table: every motion program of the game, compiled at start-up
// from the motion files that Motion\DefineMotion.txt lists. A motion's id is
// the position of its file in that list.
//
// A compiled motion is a flat array of fixed-size instructions (an opcode
// and twelve arguments), sixteen labels and the entry points of the six
// event routines. Instructions are addressed by 16-bit indexes, as the
// object's program counter is.
#include <cstddef>
#include <cstdint>

#include "engine/core/heap_allocator.h"
#include "engine/core/yam_object.h"

inline constexpr const char* kMotionListPath = "Motion\\DefineMotion.txt";

inline constexpr int kMotionArgumentCount = 12;
inline constexpr int kMotionLabelCount = 16;
// The most instructions and motions 16-bit indexes reach.
inline constexpr int32_t kMaxMotionInstructions = 32767;
inline constexpr int32_t kMaxMotions = 32768;

struct MotionInstruction {
  int32_t opcode = 0;
  int32_t a[kMotionArgumentCount] = {};  // a0 to a11; unused ones are 0
};

// The event routines a motion may have, in the order of their entry points.
enum class MotionEntry : int {
  kConstructor = 0,
  kDestructor,
  kHit,
  kNoHit,
  kDamage,
  kNoDamage,
};
inline constexpr int kMotionEntryCount = 6;

class CMotionProgram {
 public:
  CMotionProgram() { Clear(); }

  // No instructions, every label and entry point undefined (-1).
  void Clear();
  // instructionCount zeroed slots (cut to 0 .. kMaxMotionInstructions).
  void Allocate(int32_t count);

  int32_t GetInstructionCount() const { return instructionCount; }
  // Instruction index, or null outside the program.
  const MotionInstruction* GetInstruction(int32_t index) const {
    return index >= 0 && index < instructionCount ? &instructions[static_cast<std::size_t>(index)]
                                                  : nullptr;
  }
  // The instruction index of label k; -1 when undefined or k is no label.
  int16_t GetLabel(int32_t k) const {
    return k >= 0 && k < kMotionLabelCount ? labels[k] : int16_t(-1);
  }
  // Where an event routine begins; negative when the motion has none.
  int16_t GetEntry(MotionEntry kind) const { return flagEntries[static_cast<int>(kind)]; }

  int32_t instructionCount = 0;
  YamVector<MotionInstruction> instructions;
  int16_t labels[kMotionLabelCount];
  int16_t flagEntries[kMotionEntryCount];
};

class CMotionTable {
 public:
  YAM_HEAP_OPERATORS

  CMotionTable() = default;
  CMotionTable(const CMotionTable&) = delete;
  CMotionTable& operator=(const CMotionTable&) = delete;

  // Reads the list file, creates the records and compiles every motion
  // file it names. Errors are shown and reading goes on.
  void Define(const char* path);
  // Compiles one motion file into a record (emptied first).
  static void Compile(CMotionProgram& program, const char* path);

  // count empty records (cut to 0 .. kMaxMotions), replacing any before.
  void Create(int32_t count);
  int32_t GetCount() const { return static_cast<int32_t>(programs_.size()); }
  // The record of a motion id, or null when there is none.
  const CMotionProgram* GetProgram(int32_t id) const {
    return id >= 0 && id < GetCount() ? &programs_[static_cast<std::size_t>(id)] : nullptr;
  }
  CMotionProgram* GetProgram(int32_t id) {
    return id >= 0 && id < GetCount() ? &programs_[static_cast<std::size_t>(id)] : nullptr;
  }

 private:
  YamVector<CMotionProgram> programs_;
};
