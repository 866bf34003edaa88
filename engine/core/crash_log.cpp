// The crash log's layout. Addresses and registers are 64-bit here and are
// written with 16 hexadecimal digits; labels are padded to the same width
// so the byte columns of every dump line up.
#include "engine/core/crash_log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/codepage.h"

namespace {

constexpr uint64_t kSmallValue = 0xFFFF;  // registers at or below this are no pointers
constexpr int64_t kCodeBefore = 256;
constexpr int64_t kCodeAfter = 256;
constexpr int64_t kStackBytes = 512;
constexpr int64_t kDataBytes = 256;
constexpr int64_t kFollowedBytes = 128;
constexpr int kFollowedWords = 8;

using ULL = unsigned long long;

// printf into a string; the format is code page 932 text, in which no
// trail byte can be taken for '%'.
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  return std::string(buffer, length < 0 ? 0 : static_cast<size_t>(length));
}

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsi(utf8); }

struct PointerRegister {
  const char* name;
  uint64_t value;
};

void AppendRegisters(std::string* log, const platform::CrashRegisters& r) {
  if (r.hasSegments) {
    *log += Format("CS:RIP  = %04X:%016llX\r\n", r.cs, static_cast<ULL>(r.rip));
  } else {
    *log += Format("RIP  = %016llX\r\n", static_cast<ULL>(r.rip));
  }
  if (r.hasGeneral) {
    *log += Format("RAX = %016llX, RBX = %016llX, RCX = %016llX, RDX = %016llX\r\n",
                   static_cast<ULL>(r.rax), static_cast<ULL>(r.rbx), static_cast<ULL>(r.rcx),
                   static_cast<ULL>(r.rdx));
    *log += Format("RSI = %016llX, RDI = %016llX, RBP = %016llX, RSP = %016llX\r\n",
                   static_cast<ULL>(r.rsi), static_cast<ULL>(r.rdi), static_cast<ULL>(r.rbp),
                   static_cast<ULL>(r.rsp));
    *log += Format("R8  = %016llX, R9  = %016llX, R10 = %016llX, R11 = %016llX\r\n",
                   static_cast<ULL>(r.r8), static_cast<ULL>(r.r9), static_cast<ULL>(r.r10),
                   static_cast<ULL>(r.r11));
    *log += Format("R12 = %016llX, R13 = %016llX, R14 = %016llX, R15 = %016llX\r\n",
                   static_cast<ULL>(r.r12), static_cast<ULL>(r.r13), static_cast<ULL>(r.r14),
                   static_cast<ULL>(r.r15));
  } else {
    *log += Format("RBP = %016llX, RSP = %016llX\r\n", static_cast<ULL>(r.rbp),
                   static_cast<ULL>(r.rsp));
  }
  // DS and ES are not kept for a 64-bit thread; SS only by newer systems.
  if (r.hasSegments && r.hasStackSegment) {
    *log += Format("FS = %04X, GS = %04X, SS = %04X\r\n", r.fs, r.gs, r.ss);
  } else if (r.hasSegments) {
    *log += Format("FS = %04X, GS = %04X\r\n", r.fs, r.gs);
  }
  *log += "\r\n\r\n";
}

}  // namespace

void AppendCrashDump(std::string* log, const CrashMemoryReader& read, uint64_t address,
                     const std::string& label, int64_t from, int64_t to) {
  for (int64_t offset = from; offset < to; offset += 16) {
    const uint64_t line = address + static_cast<uint64_t>(offset);
    uint8_t bytes[16];
    if (!read(line, bytes, sizeof(bytes))) continue;
    *log += offset == 0 ? Format("%17s : ", label.c_str())
                        : Format("%016llXH : ", static_cast<ULL>(line));
    for (uint8_t byte : bytes) *log += Format("%02X ", byte);
    *log += "    ";
    for (uint8_t byte : bytes) log->push_back(byte < 32 ? '.' : static_cast<char>(byte));
    *log += " \r\n";
  }
  *log += "\r\n\r\n";
}

std::string FormatCrashLog(const CrashLogSubject& subject, const CrashMemoryReader& read) {
  const platform::CrashRegisters& r = subject.context.registers;
  std::string log;
  log += Format(Ansi("モジュール：%s\r\n").c_str(), subject.modulePath.c_str());
  log += Format(Ansi("例外エラーがスレッド %08XH で発生しました。\r\n").c_str(),
                subject.context.threadId);
  log += Format(Ansi("例外エラーコード：%08XH\r\n").c_str(), subject.exceptionCode);
  log += Format(Ansi("例外エラーの種類：%s\r\n\r\n\r\n").c_str(), subject.exceptionName.c_str());
  log += Ansi("レジスタダンプ；\r\n");
  AppendRegisters(&log, r);

  log += Ansi("コードダンプ；\r\n");
  AppendCrashDump(&log, read, r.rip, "RIP+0000H", -kCodeBefore, kCodeAfter);
  log += Ansi("スタックダンプ；\r\n");
  AppendCrashDump(&log, read, r.rsp, "RSP+0000H", 0, kStackBytes);

  log += Ansi("データダンプ；\r\n");
  if (!r.hasGeneral) return log;
  const PointerRegister registers[] = {{"RAX", r.rax}, {"RBX", r.rbx}, {"RCX", r.rcx},
                                       {"RDX", r.rdx}, {"RSI", r.rsi}, {"RDI", r.rdi},
                                       {"RBP", r.rbp}};
  for (const PointerRegister& reg : registers) {
    if (reg.value <= kSmallValue) continue;
    AppendCrashDump(&log, read, reg.value, std::string(reg.name) + "+0000H", 0, kDataBytes);
  }
  // The first pointer-sized words a register points to, each followed when
  // it looks like a pointer; the first unreadable one ends the register.
  for (const PointerRegister& reg : registers) {
    if (reg.value <= kSmallValue) continue;
    for (int i = 0; i < kFollowedWords; ++i) {
      uint64_t word = 0;
      if (!read(reg.value + static_cast<uint64_t>(i) * sizeof(word), &word, sizeof(word))) break;
      if (word <= kSmallValue) continue;
      uint8_t probe[kFollowedBytes];
      if (!read(word, probe, sizeof(probe))) break;
      AppendCrashDump(&log, read, word, Format("%016llXH", static_cast<ULL>(word)), 0,
                      kFollowedBytes);
    }
  }
  return log;
}
