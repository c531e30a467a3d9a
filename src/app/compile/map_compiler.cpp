#include "app/compile/map_compiler.h"

#include <cerrno>

#include "platform/files/path_helpers.h"
#include "platform/files/redirectable_path.h"

bool compilerPresent(const std::string& compilerDir) {
  return fileExists(compilerDir + "/" + compilerProgram);
}

std::vector<std::string> compilerArguments(const std::string& mapPath) {
  // A leading "-" would make the compiler read the path as an option.
  std::string path = !mapPath.empty() && mapPath[0] == '-' ? "./" + mapPath : mapPath;
  return {path, "data"};
}

std::vector<std::string> compilerArgumentsThrough(int dirFd, const std::string& mapName) {
  return {"/proc/self/fd/" + std::to_string(dirFd) + "/" + mapName, "data"};
}

void startCompiler(CapturedRun& run, const HeldDir& dir, const std::string& mapPath,
                   const std::string& mapName) {
  const std::string dirPath = mapPath.substr(0, mapPath.size() - mapName.size());
  if (!othersCanRedirect(dirPath)) {
    startCapturedRun(run, compilerProgram, compilerArguments(mapPath));
  } else if (dir.fd < 0) {
    refuseCapturedRun(run, ENOENT);
  } else {
    startCapturedRun(run, compilerProgram, compilerArgumentsThrough(dir.fd, mapName), dir.fd);
  }
}
