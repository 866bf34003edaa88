#pragma once
// The engine library's life cycle. The process initialises the library once
// before anything else and closes it at the end; nested calls only count.
// Every thread that runs engine code brackets its life with a task start
// and end.
#include <cstdint>

struct YAMHeap;

// The first call detects the processor, sets the floating-point state,
// makes sure the global heap exists, creates the shared heap and starts
// the calling thread's task; it returns 0. Later calls return the count.
int32_t nuvInitializeLibrary();
// Returns the count still open; the last call ends the calling thread's
// task, reports the global heap's leaked blocks on stderr and destroys the
// shared heap. A call with nothing open does nothing and returns 0.
int32_t nuvCloseLibrary();

// Counted per thread; the first start sets the floating-point state and
// installs the crash reporter. Both return the thread's count afterwards,
// or -1 when nothing happened (no library, or no task to close).
int32_t nuvInitializeTask();
int32_t nuvCloseTask();

// 0: detect again and replace the set; other values add their bits.
void nuvEnableProcessorType(uint32_t types);
void nuvDisableProcessorType(uint32_t types);
uint32_t nuvGetEnabledProcessorType();

// What the program does when plain new finds no memory. Unset, it prints
// "halvo: out of memory" and aborts; a program may end its own way (the
// handler must not return). Release builds only: the sanitizer builds keep
// the system's operators, which throw std::bad_alloc.
using NuvOutOfMemoryHandler = void (*)();
void nuvSetOutOfMemoryHandler(NuvOutOfMemoryHandler handler);

// --- engine-internal ---------------------------------------------------

bool nuvIsLibraryInitialized();
// The heap created with the library (zero-filling), parent of the
// decoders' heaps; null while the library is closed.
YAMHeap* nuvGetSharedHeap();
// The graphics heap: image buffers and the render contexts' heaps. Made
// on first use (also without the library); the last close lists its
// blocks still in use with the global heap's and destroys it when it is
// empty, else keeps it for the code that still holds them.
YAMHeap* nuvGetGraphicsHeap();
