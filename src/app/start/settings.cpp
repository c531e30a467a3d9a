#include "app/start/settings.h"

#include "app/compile/map_compiler.h"
#include "mapfile/safe_replace.h"
#include "mapfile/text_file.h"
#include "platform/files/path_helpers.h"

Settings readSettings() {
  Settings settings;
  if (fileExists(settingsFileName)) {
    TextFile file = openInput(settingsFileName);
    settings.compilerDir = readToken(file);
    settings.levelDir = readToken(file);
    closeFile(file);
  }
  if (settings.compilerDir.empty()) settings.compilerDir = ".";
  if (settings.levelDir.empty()) settings.levelDir = "./";
  return settings;
}

// Called while the working directory is still the start directory.
void writeSettings(const Settings& settings) {
  const HeldDir startDir = holdDirectory(".");
  replaceWithLines(startDir, settingsFileName, {settings.compilerDir, settings.levelDir}, 0666);
}

bool enterCompilerDir(const Settings& settings) {
  return compilerPresent(settings.compilerDir) && changeDir(settings.compilerDir);
}
