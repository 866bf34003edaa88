#pragma once
// Processor faults of the program: segmentation and bus faults, arithmetic
// faults, illegal instructions, breakpoints and stack overflow (handled on
// an alternate stack). Each one is handed to one process-wide handler as a
// neutral record of what happened and of the registers at that moment. The
// handler may change the instruction pointer and the flags, and decides
// whether the interrupted code goes on or the fault goes to the system.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class FaultKind {
  kAccessViolation,        // no access to the address
  kMisalignment,           // misaligned access the processor refused
  kInPageError,            // a mapped page could not be brought in
  kArrayBounds,            // bounds check failed
  kFloatDenormal,
  kFloatDivideByZero,
  kFloatInexact,
  kFloatInvalid,
  kFloatOverflow,
  kFloatStackCheck,
  kFloatUnderflow,
  kIntegerDivideByZero,
  kIntegerOverflow,
  kPrivilegedInstruction,
  kIllegalInstruction,
  kStackOverflow,
  kBreakpoint,
  kSingleStep,
  kOther,
};

// The interrupted thread's registers, under their x86-64 names. On other
// processors only the instruction pointer, stack pointer and frame pointer
// are filled and the groups below are marked absent.
struct CrashRegisters {
  uint64_t rip = 0, rflags = 0;
  uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
  uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
  uint16_t cs = 0, fs = 0, gs = 0, ss = 0;
  bool hasGeneral = false;       // rax to r15 and rflags
  bool hasSegments = false;      // cs, fs, gs
  bool hasStackSegment = false;  // ss
};

struct CrashContext {
  FaultKind kind = FaultKind::kOther;
  int signalNumber = 0;
  int signalCode = 0;
  // The instruction that faulted (for a breakpoint: the breakpoint
  // instruction itself, where registers.rip then points too).
  uint64_t exceptionAddress = 0;
  uint64_t dataAddress = 0;  // the address a memory fault touched
  uint32_t threadId = 0;
  CrashRegisters registers;  // rip and rflags are written back on kContinue
};

enum class CrashAction {
  kContinue,  // resume at registers.rip with registers.rflags
  kPassOn,    // the fault goes to the handling in place before ours
};

using CrashHandler = CrashAction (*)(CrashContext* context);

// Makes the handler the process's handler for processor faults (the last
// call wins) and gives the calling thread its alternate signal stack.
void InstallCrashHandler(CrashHandler handler);
// Restores the fault handling that was in place before the first install.
void UninstallCrashHandler();
// Gives back the calling thread's alternate signal stack.
void ReleaseCrashStack();

// Runs routine; false when a processor fault interrupted it (the routine
// is then abandoned where it faulted, so it must own no resources).
bool RunGuarded(void (*routine)(void* parameter), void* parameter);
// Copies memory that may not be readable; false when any of it is not.
bool ReadMemorySafely(uint64_t address, void* buffer, size_t size);

[[noreturn]] void ExitProcessNow(int status);
std::string ProgramFilePath();  // UTF-8
uint32_t CurrentThreadNumber();
// Creates or replaces the file; false when it cannot be written.
bool WriteWholeFile(const std::string& nativePath, const void* data, size_t size);

}  // namespace platform
