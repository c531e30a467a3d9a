/*
 * The answer is kept in a static, which C++ initialises once even when several threads ask at the
 * same time.
 */
#include "mapfile/avx2_support.h"

bool avx2Available() {
#if defined(__x86_64__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}
