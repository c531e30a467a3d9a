/*
 * Builds the argument list for the map compiler, checks that it can be found, and starts it on one
 * map. startCompiler picks between two ways to name the map: by its ordinary path, or through a
 * directory descriptor when othersCanRedirect says the path could be made to lead elsewhere. Both
 * argument builders end in withOptions, so "data" and the options follow the map in the same order
 * either way.
 */
#include "app/compile/map_compiler.h"

#include <cerrno>

#include "platform/files/path_helpers.h"
#include "platform/files/redirectable_path.h"

bool compilerPresent(const std::string& compilerDir) {
  return fileExists(compilerDir + "/" + compilerProgram);
}

static std::vector<std::string> withOptions(std::string path,
                                            const std::vector<std::string>& options) {
  std::vector<std::string> arguments{std::move(path), "data"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return arguments;
}

std::vector<std::string> compilerArguments(const std::string& mapPath,
                                           const std::vector<std::string>& options) {
  // A leading "-" would make the compiler read the path as an option.
  std::string path = !mapPath.empty() && mapPath[0] == '-' ? "./" + mapPath : mapPath;
  return withOptions(std::move(path), options);
}

std::vector<std::string> compilerArgumentsThrough(int dirFd, const std::string& mapName,
                                                  const std::vector<std::string>& options) {
  // No "-" guard is needed here, since the argument begins with "/": dirFd 7 and "-x.map" give
  // "/proc/self/fd/7/-x.map".
  return withOptions("/proc/self/fd/" + std::to_string(dirFd) + "/" + mapName, options);
}

void startCompiler(CapturedRun& run, const HeldDir& dir, const std::string& mapPath,
                   const std::string& mapName, const std::vector<std::string>& options) {
  // mapPath has to end in mapName: "levels/a.map" with "a.map" leaves "levels/", and a bare
  // "a.map" leaves "".
  const std::string dirPath = mapPath.substr(0, mapPath.size() - mapName.size());
  if (!othersCanRedirect(dirPath)) {
    startCapturedRun(run, compilerProgram, compilerArguments(mapPath, options));
  } else if (dir.fd < 0) {
    // There is no falling back to mapPath here, because that is the very path others could
    // redirect.
    refuseCapturedRun(run, ENOENT);
  } else {
    // "self" in the path means the process that opens it, so the compiler needs the descriptor
    // under the same number; hence dir.fd is passed along with the arguments.
    startCapturedRun(run, compilerProgram, compilerArgumentsThrough(dir.fd, mapName, options),
                     dir.fd);
  }
}
