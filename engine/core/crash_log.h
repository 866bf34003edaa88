#pragma once
// The crash log: what happened, the registers, and hexadecimal dumps of the
// code, the stack and the memory the registers point to. 8-bit text (code
// page 932) with CR LF line ends. Memory is read through a reader that may
// refuse; lines it refuses are left out of their dump.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/crash.h"

struct CrashLogSubject {
  std::string modulePath;     // code page 932
  uint32_t exceptionCode = 0;
  std::string exceptionName;  // code page 932
  platform::CrashContext context;
};

using CrashMemoryReader = std::function<bool(uint64_t address, void* buffer, size_t size)>;

std::string FormatCrashLog(const CrashLogSubject& subject, const CrashMemoryReader& read);

// One dump: a line per 16 bytes from address + from up to address + to;
// the line of offset 0 carries the label, the others their address.
void AppendCrashDump(std::string* log, const CrashMemoryReader& read, uint64_t address,
                     const std::string& label, int64_t from, int64_t to);
