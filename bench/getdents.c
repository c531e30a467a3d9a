// bakeui_getdents DIR: reads DIR's entries with bare getdents64 calls into one 1 MB buffer and
// prints how many there are. The floor a listing of DIR costs as a process of its own: plain C,
// linked with nothing but the C library, so its start-up is the least any program's can be.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: bakeui_getdents DIR\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  static char buffer[1 << 20];
  long entries = 0;
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      unsigned short length;
      memcpy(&length, buffer + at + 16, sizeof length);  // d_reclen
      at += length;
      ++entries;
    }
  }
  close(fd);
  printf("%ld\n", entries);
  return 0;
}
