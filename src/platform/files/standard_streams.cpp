/*
 * Goes through 0, 1 and 2 in rising order, so that open finds the lower numbers already taken.
 */
#include "platform/files/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

void holdClosedStandardStreams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) >= 0) continue;
    const int held = open("/dev/null", O_RDONLY);  // the lowest free number: this one
    if (held >= 0 && held != stream) {
      dup2(held, stream);
      close(held);
    }
  }
}
