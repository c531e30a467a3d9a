/*
 * Counts usable cores from the affinity mask; sysconf answers when that call fails.
 */
#include "platform/cpu_cores.h"

#include <sched.h>
#include <unistd.h>

int coresAvailable() {
  cpu_set_t set;
  int cores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  if (cores < 1) cores = int(sysconf(_SC_NPROCESSORS_ONLN));
  return cores;
}
