#pragma once
// The crash reporter: the process-wide handler of processor faults. It
// tells the player in Japanese what happened and where, offers to save a
// detailed log, and then lets the program go on, hands the fault to the
// system, or ends the program (Cancel: exit status -1).
#include <cstdint>

#include "platform/crash.h"

void InstallCrashReporter();
// Gives fault handling back to what was there before (the library closes).
void UninstallCrashReporter();

// The exception code a fault is reported with (0xC0000094 for an integer
// division by zero, ...) and its name (UTF-8; "無効例外" for unknown codes).
uint32_t CrashExceptionCode(platform::FaultKind kind);
const char* CrashExceptionName(uint32_t code);

// The handler itself, for tests that hand it a made-up context.
platform::CrashAction HandleProcessorFault(platform::CrashContext* context);

// Faults on purpose, to check the reporter (halvo --crash).
enum class DeliberateFault { kNone, kDivideByZero, kNullAccess };
void RaiseDeliberateFault(DeliberateFault fault);
