// The start directory: where bakeUI.ini and FS.ini are read and the first-run set-up writes.
#pragma once
#include <string>

#include "app/start/command_line.h"

// $XDG_CONFIG_HOME/bakeUI when that is an absolute path, else $HOME/.config/bakeUI, else the
// password database's home; empty when no home is known. The arguments may be null.
std::string userConfigDir(const char* xdgConfigHome, const char* home);

// Makes DIR of -C, or the user configuration directory (made with mode 0700 on first use),
// the working directory; without either option nothing changes. False with a one-line reason.
bool enterStartDirectory(const CommandLine& options, std::string& error);

// The user configuration directory: made if missing, entered only when it is a directory
// itself, never through a link in its last component.
bool enterUserConfigDir(const std::string& dir, std::string& error);
