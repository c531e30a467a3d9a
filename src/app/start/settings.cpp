/*
 * Turns the settings file into a compiler and a level directory, saves the pair, and makes the
 * compiler directory the working one. Reading goes by a descriptor and works from anywhere;
 * writing goes by "." and so belongs before enterCompilerDir.
 */
#include "app/start/settings.h"

#include <cerrno>

#include "app/compile/map_compiler.h"
#include "app/start/settings_file.h"
#include "mapfile/safe_replace.h"
#include "mapfile/text_file.h"
#include "platform/files/path_helpers.h"

Settings readSettings(int startDirFd, std::string& refusal) {
  Settings settings;
  TextFile file = openSettingsFile(startDirFd, settingsFileName, refusal);
  if (file.fd >= 0) {
    settings.compilerDir = readToken(file);
    settings.levelDir = readToken(file);
    closeFile(file);
  }
  if (settings.compilerDir.empty()) settings.compilerDir = ".";
  if (settings.levelDir.empty()) settings.levelDir = "./";
  return settings;
}

// Called while the working directory is still the start directory.
int writeSettings(const Settings& settings) {
  const HeldDir startDir = holdDirectory(".");
  // Cleared so that a failure that sets no errno comes back as EIO, not as 0 or an older error.
  errno = 0;
  if (replaceWithLines(startDir, settingsFileName, {settings.compilerDir, settings.levelDir},
                       0666)) {
    return 0;
  }
  return errno != 0 ? errno : EIO;
}

bool enterCompilerDir(const Settings& settings) {
  // Tested first, so that a directory without a compiler is not entered.
  return compilerPresent(settings.compilerDir) && changeDir(settings.compilerDir);
}
