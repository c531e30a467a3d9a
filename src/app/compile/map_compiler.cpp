#include "app/compile/map_compiler.h"

#include "platform/files/path_helpers.h"

bool compilerPresent(const std::string& compilerDir) {
  return fileExists(compilerDir + "/" + compilerProgram);
}

std::vector<std::string> compilerArguments(const std::string& mapPath) {
  // A leading "-" would make the compiler read the path as an option.
  std::string path = !mapPath.empty() && mapPath[0] == '-' ? "./" + mapPath : mapPath;
  return {path, "data"};
}
