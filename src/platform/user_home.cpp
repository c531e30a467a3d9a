/*
 * Asks getpwuid_r for the real user's entry; its strings lie in buffer, so the path is copied out
 * on return.
 */
#include "platform/user_home.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string homeInPasswordDatabase() {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return "";
  }
  const char* home = found->pw_dir;
  return home != nullptr && home[0] == '/' ? home : "";
}
