// The settings files of the start directory (bakeUI.ini, FS.ini, play.ini, profiles.ini), read
// only when another user cannot have planted them, and never a line without bound.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "mapfile/text_file.h"

// A longer line is no command or directory a user typed; it is refused, not cut.
inline constexpr size_t longestSettingsLine = 64 * 1024;

// The file open for reading when it is there and trusted; otherwise not open, and refusal says
// why when it was there ("play.ini belongs to user 65534, not to you ...; not read").
TextFile openSettingsFile(int startDirFd, const std::string& name, std::string& refusal);

struct SettingsLines {
  bool present = false;            // a file of that name is there, trusted or not
  std::vector<std::string> lines;  // its first lines, as readLine reads them; none when refused
  std::string refusal;             // empty unless it is there and was not read
};
// Up to mostLines lines of the file; a line longer than longestSettingsLine refuses it whole.
SettingsLines readSettingsLines(int startDirFd, const std::string& name, size_t mostLines);
