/*
 * Opens settings files through the trust check and words a refusal with the file's name in front.
 * readSettingsLines builds on that and returns its lines or a refusal.
 */
#include "app/start/settings_file.h"

#include "platform/files/trusted_file.h"

TextFile openSettingsFile(int startDirFd, const std::string& name, std::string& refusal) {
  std::string distrust;
  const int fd = openTrustedAt(startDirFd, name, distrust);
  refusal = distrust.empty() ? "" : name + " " + distrust + "; not read";
  if (fd < 0) return TextFile{};
  return inputOn(fd, name);
}

SettingsLines readSettingsLines(int startDirFd, const std::string& name, size_t mostLines) {
  SettingsLines read;
  TextFile file = openSettingsFile(startDirFd, name, read.refusal);
  // A refused file counts as present; only a missing one gives neither descriptor nor refusal.
  read.present = file.fd >= 0 || !read.refusal.empty();
  for (std::string line; file.fd >= 0 && read.lines.size() < mostLines && !atEnd(file);) {
    if (!readLineUpTo(file, longestSettingsLine, line)) {
      // Lines already taken are dropped too, so no caller acts on half a file.
      read.lines.clear();
      read.refusal = name + " has a line longer than 64 KB; not read";
      break;
    }
    read.lines.push_back(line);
  }
  closeFile(file);
  return read;
}
