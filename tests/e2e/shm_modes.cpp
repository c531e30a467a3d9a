// Prints, one a line as "<id> <mode in octal>", the System V shared-memory segments that a
// process made, as the kernel reports them to shmctl(IPC_STAT). Usage: shm_modes PID
// The ids come from /proc/sysvipc/shm, which lists every segment with its creator's pid.
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  char* end = nullptr;
  const long pid = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
  if (pid <= 0 || *end != '\0') {
    std::fprintf(stderr, "usage: shm_modes PID\n");
    return 2;
  }
  std::ifstream table("/proc/sysvipc/shm");
  std::string line;
  if (!std::getline(table, line)) {
    std::fprintf(stderr, "shm_modes: cannot read /proc/sysvipc/shm\n");
    return 1;
  }
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    long key = 0, id = -1, perms = 0, size = 0, creator = 0;
    if (!(fields >> key >> id >> perms >> size >> creator) || creator != pid) continue;
    shmid_ds info{};
    if (shmctl(int(id), IPC_STAT, &info) != 0) {
      std::printf("%ld unreadable\n", id);  // only its owner, or root, may ask
      continue;
    }
    std::printf("%ld %03o\n", id, unsigned(info.shm_perm.mode & 0777));
  }
  return 0;
}
