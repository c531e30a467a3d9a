// Program start: the argument vector as given, never through a shell.
#include "platform/process/process.h"

#include "platform/files/path_helpers.h"
#include "platform/process/child_groups.h"

int runAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  if (!usablePath(program)) return -1;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return -1;  // it would arrive cut short
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // In a group of its own, so that ending bakeUI also ends what the program started.
  const pid_t group = spawnInOwnGroup(program.c_str(), argv.data());
  if (group < 0) return -1;
  return waitForChildGroup(group);
}
