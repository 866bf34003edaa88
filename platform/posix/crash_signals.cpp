// Processor faults arrive as SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP.
// One handler runs on each thread's alternate stack (so a stack overflow
// can still be reported), turns the signal and its ucontext into a neutral
// CrashContext and lets the installed CrashHandler decide. A guarded
// routine on the faulting thread takes precedence: it is abandoned with a
// jump back to RunGuarded.
#include "platform/crash.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/virtual_memory.h"

namespace platform {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr size_t kSignalCount = sizeof(kFaultSignals) / sizeof(kFaultSignals[0]);
// Room for the reporter, which formats text and shows message boxes.
constexpr size_t kAlternateStackSize = 256 * 1024;
// A fault this close to the low end of the thread's stack is an overflow.
constexpr uintptr_t kStackOverflowMargin = 64 * 1024;
constexpr uint8_t kBreakpointInstruction = 0xCC;

std::atomic<CrashHandler> gHandler{nullptr};
std::mutex gActionMutex;
std::atomic<bool> gActionsInstalled{false};
struct sigaction gPreviousActions[kSignalCount];

struct ThreadFaultState {
  void* alternateStack = nullptr;
  uintptr_t stackLow = 0;
  uintptr_t stackHigh = 0;
  sigjmp_buf* guard = nullptr;
};
thread_local ThreadFaultState tThread;

size_t SignalIndex(int signalNumber) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kFaultSignals[i] == signalNumber) return i;
  }
  return kSignalCount;
}

void RememberStackBounds() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
    tThread.stackLow = reinterpret_cast<uintptr_t>(low);
    tThread.stackHigh = tThread.stackLow + size;
  }
  pthread_attr_destroy(&attributes);
}

bool IsStackOverflow(uintptr_t address) {
  if (tThread.stackLow == 0) return false;
  return address + kStackOverflowMargin >= tThread.stackLow &&
         address < tThread.stackLow + kStackOverflowMargin;
}

FaultKind KindOf(int signalNumber, int code, uintptr_t dataAddress) {
  switch (signalNumber) {
    case SIGSEGV:
      return IsStackOverflow(dataAddress) ? FaultKind::kStackOverflow : FaultKind::kAccessViolation;
    case SIGBUS:
      if (code == BUS_ADRALN) return FaultKind::kMisalignment;
      if (code == BUS_ADRERR || code == BUS_OBJERR) return FaultKind::kInPageError;
      return FaultKind::kAccessViolation;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return FaultKind::kIntegerDivideByZero;
        case FPE_INTOVF: return FaultKind::kIntegerOverflow;
        case FPE_FLTDIV: return FaultKind::kFloatDivideByZero;
        case FPE_FLTOVF: return FaultKind::kFloatOverflow;
        case FPE_FLTUND: return FaultKind::kFloatUnderflow;
        case FPE_FLTRES: return FaultKind::kFloatInexact;
        case FPE_FLTINV: return FaultKind::kFloatInvalid;
        case FPE_FLTSUB: return FaultKind::kArrayBounds;
        default: return FaultKind::kOther;
      }
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? FaultKind::kPrivilegedInstruction
                                                      : FaultKind::kIllegalInstruction;
    case SIGTRAP:
      return code == TRAP_TRACE ? FaultKind::kSingleStep : FaultKind::kBreakpoint;
    default:
      return FaultKind::kOther;
  }
}

#if defined(__x86_64__)
// The kernel keeps cs, gs, fs and (when this flag says so) ss in one word.
constexpr unsigned long kUcontextHasStackSegment = 0x2;

void CaptureRegisters(const ucontext_t* uc, CrashRegisters* r) {
  const greg_t* g = uc->uc_mcontext.gregs;
  auto u = [](greg_t value) { return static_cast<uint64_t>(value); };
  r->rip = u(g[REG_RIP]);
  r->rflags = u(g[REG_EFL]);
  r->rax = u(g[REG_RAX]);
  r->rbx = u(g[REG_RBX]);
  r->rcx = u(g[REG_RCX]);
  r->rdx = u(g[REG_RDX]);
  r->rsi = u(g[REG_RSI]);
  r->rdi = u(g[REG_RDI]);
  r->rbp = u(g[REG_RBP]);
  r->rsp = u(g[REG_RSP]);
  r->r8 = u(g[REG_R8]);
  r->r9 = u(g[REG_R9]);
  r->r10 = u(g[REG_R10]);
  r->r11 = u(g[REG_R11]);
  r->r12 = u(g[REG_R12]);
  r->r13 = u(g[REG_R13]);
  r->r14 = u(g[REG_R14]);
  r->r15 = u(g[REG_R15]);
  const uint64_t segments = u(g[REG_CSGSFS]);
  r->cs = static_cast<uint16_t>(segments);
  r->gs = static_cast<uint16_t>(segments >> 16);
  r->fs = static_cast<uint16_t>(segments >> 32);
  r->ss = static_cast<uint16_t>(segments >> 48);
  r->hasGeneral = true;
  r->hasSegments = true;
  r->hasStackSegment = (uc->uc_flags & kUcontextHasStackSegment) != 0;
}

void WriteBackRegisters(const CrashRegisters& r, ucontext_t* uc) {
  uc->uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(r.rip);
  uc->uc_mcontext.gregs[REG_EFL] = static_cast<greg_t>(r.rflags);
}
#else
void CaptureRegisters(const ucontext_t*, CrashRegisters*) {}
void WriteBackRegisters(const CrashRegisters&, ucontext_t*) {}
#endif

CrashContext Capture(int signalNumber, const siginfo_t* info, const ucontext_t* uc) {
  CrashContext context;
  context.signalNumber = signalNumber;
  context.signalCode = info->si_code;
  context.dataAddress = reinterpret_cast<uint64_t>(info->si_addr);
  context.threadId = CurrentThreadNumber();
  CaptureRegisters(uc, &context.registers);
  context.kind = KindOf(signalNumber, info->si_code, static_cast<uintptr_t>(context.dataAddress));
  context.exceptionAddress = context.registers.rip;
  if (context.kind == FaultKind::kBreakpoint && context.registers.rip != 0) {
    // A breakpoint instruction has already been stepped over when the
    // signal arrives; the record names the instruction itself.
    uint8_t before = 0;
    if (ReadMemorySafely(context.registers.rip - 1, &before, 1) &&
        before == kBreakpointInstruction) {
      context.registers.rip -= 1;
      context.exceptionAddress = context.registers.rip;
    }
  }
  return context;
}

// Hands the fault to whatever handled it before us. A fault raised by the
// processor comes back when the instruction runs again; one sent by
// another process is raised again (it stays pending until we return).
void PassOn(int signalNumber, const siginfo_t* info) {
  const size_t index = SignalIndex(signalNumber);
  if (index < kSignalCount) sigaction(signalNumber, &gPreviousActions[index], nullptr);
  gActionsInstalled.store(false);
  if (info->si_code <= 0) raise(signalNumber);
}

extern "C" void OnProcessorFault(int signalNumber, siginfo_t* info, void* raw) {
  auto* uc = static_cast<ucontext_t*>(raw);
  if (tThread.guard != nullptr) siglongjmp(*tThread.guard, 1);
  const CrashHandler handler = gHandler.load();
  if (handler != nullptr) {
    CrashContext context = Capture(signalNumber, info, uc);
    if (handler(&context) == CrashAction::kContinue) {
      WriteBackRegisters(context.registers, uc);
      return;
    }
  }
  PassOn(signalNumber, info);
}

void EnsureSignalActions() {
  std::lock_guard<std::mutex> lock(gActionMutex);
  if (gActionsInstalled.load()) return;
  struct sigaction action {};
  action.sa_sigaction = &OnProcessorFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction previous {};
    sigaction(kFaultSignals[i], &action, &previous);
    // Reinstalling after a pass-on must not take our own action for the
    // one before us.
    if (previous.sa_sigaction != &OnProcessorFault) gPreviousActions[i] = previous;
  }
  gActionsInstalled.store(true);
}

void EnsureAlternateStack() {
  if (tThread.alternateStack != nullptr) return;
  void* memory = AllocateVirtualMemory(kAlternateStackSize);
  if (memory == nullptr) return;
  stack_t stack {};
  stack.ss_sp = memory;
  stack.ss_size = kAlternateStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    FreeVirtualMemory(memory, kAlternateStackSize);
    return;
  }
  tThread.alternateStack = memory;
  RememberStackBounds();
}

bool ReadThroughPipe(uint64_t address, void* buffer, size_t size) {
  // The kernel checks the source of a write: an unreadable address gives
  // EFAULT instead of a fault.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  bool ok = true;
  auto* out = static_cast<uint8_t*>(buffer);
  constexpr size_t kChunk = 4096;
  for (size_t done = 0; ok && done < size;) {
    const size_t chunk = size - done < kChunk ? size - done : kChunk;
    const ssize_t written = write(ends[1], reinterpret_cast<const void*>(address + done), chunk);
    ok = written == static_cast<ssize_t>(chunk) &&
         read(ends[0], out + done, chunk) == static_cast<ssize_t>(chunk);
    done += chunk;
  }
  close(ends[0]);
  close(ends[1]);
  return ok;
}

}  // namespace

void InstallCrashHandler(CrashHandler handler) {
  gHandler.store(handler);
  EnsureSignalActions();
  EnsureAlternateStack();
}

void UninstallCrashHandler() {
  std::lock_guard<std::mutex> lock(gActionMutex);
  gHandler.store(nullptr);
  if (!gActionsInstalled.load()) return;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &gPreviousActions[i], nullptr);
  gActionsInstalled.store(false);
}

void ReleaseCrashStack() {
  if (tThread.alternateStack == nullptr) return;
  stack_t disable {};
  disable.ss_flags = SS_DISABLE;
  stack_t current {};
  sigaltstack(nullptr, &current);
  // Only our own stack is taken down, and never while running on it.
  if (current.ss_sp == tThread.alternateStack && (current.ss_flags & SS_ONSTACK) == 0) {
    sigaltstack(&disable, nullptr);
    FreeVirtualMemory(tThread.alternateStack, kAlternateStackSize);
  }
  tThread.alternateStack = nullptr;
}

bool RunGuarded(void (*routine)(void* parameter), void* parameter) {
  EnsureSignalActions();
  sigjmp_buf landing;
  sigjmp_buf* const outer = tThread.guard;
  if (sigsetjmp(landing, 1) != 0) {
    tThread.guard = outer;
    return false;
  }
  tThread.guard = &landing;
  routine(parameter);
  tThread.guard = outer;
  return true;
}

bool ReadMemorySafely(uint64_t address, void* buffer, size_t size) {
  if (size == 0) return true;
  if (address == 0) return false;
  iovec local {buffer, size};
  iovec remote {reinterpret_cast<void*>(address), size};
  const ssize_t copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (copied == static_cast<ssize_t>(size)) return true;
  if (copied >= 0 || errno == EFAULT) return false;
  // Reading one's own memory this way can be forbidden (seccomp, ptrace
  // rules): the pipe gives the same answer.
  return ReadThroughPipe(address, buffer, size);
}

void ExitProcessNow(int status) { _exit(status); }

std::string ProgramFilePath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

uint32_t CurrentThreadNumber() { return static_cast<uint32_t>(gettid()); }

bool WriteWholeFile(const std::string& nativePath, const void* data, size_t size) {
  const int fd = open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t written = write(fd, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  const bool closed = close(fd) == 0;
  return done == size && closed;
}

}  // namespace platform
