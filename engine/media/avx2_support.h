#pragma once
// Whether the 256-bit vector routines of the media code can run: the build
// has them (x86 with GCC or Clang, compiled per function for AVX2) and the
// processor offers AVX2. Callers check once and keep the routine they pick.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
#define HALVO_MEDIA_AVX2 1
#define HALVO_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define HALVO_MEDIA_AVX2 0
#define HALVO_TARGET_AVX2
#endif

inline bool ProcessorHasAvx2() {
#if HALVO_MEDIA_AVX2
  __builtin_cpu_init();  // also safe before main (static initialisers)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
