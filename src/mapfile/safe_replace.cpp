#include "mapfile/safe_replace.h"

#include <random>
#include <vector>

#include "platform/files/dir_names.h"
#include "platform/files/open_file.h"
#include "platform/process/clean_end.h"

static constexpr size_t randomPart = 6;
static const std::string tempEnding = ".tmp";
static const char tempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Hidden and ending in ".tmp": never listed as a map nor taken for an attribute cache.
static std::string tempPrefix(const std::string& name) {
  return "." + name + ".";
}

bool tempNameFits(const std::string& name) {
  // The temp name is 12 bytes longer than the name (two dots, six random characters, ".tmp"):
  // "a.map" needs 17.
  return tempPrefix(name).size() + randomPart + tempEnding.size() <= longestNameInDir;
}

static std::string randomTempName(const std::string& name) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string temp = tempPrefix(name);
  for (size_t i = 0; i < randomPart; ++i) temp += tempLetters[random() % (sizeof tempLetters - 1)];
  return temp + tempEnding;
}

static bool isTempNameOf(const std::string& entry, const std::string& name) {
  const std::string prefix = tempPrefix(name);
  // The exact length comes first: it keeps the six positions checked below inside the entry, and
  // turns away ".a.map.bak.tmp" for "a.map".
  if (entry.size() != prefix.size() + randomPart + tempEnding.size()) return false;
  if (!entry.starts_with(prefix) || !entry.ends_with(tempEnding)) return false;
  for (size_t i = prefix.size(); i < prefix.size() + randomPart; ++i) {
    const char c = entry[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

void removeLeftovers(const HeldDir& dir, const std::string& name) {
  if (dir.fd < 0) return;
  std::vector<std::string> leftovers;
  for (const std::string& entry : namesInDir(dir.fd)) {
    if (isTempNameOf(entry, name)) leftovers.push_back(entry);
  }
  // Removing a name never touches what a link of that name points to.
  for (const std::string& leftover : leftovers) removeNameIn(dir.fd, leftover);
}

// Reaches the held directory itself, whatever its own path leads to by the time an ending
// removes the file.
static std::string notedPath(const HeldDir& dir, const std::string& name) {
  return "/proc/self/fd/" + std::to_string(dir.fd) + "/" + name;
}

// The named form, for file systems without unnamed files.
static bool startNamed(Replacement& replacement, unsigned mode) {
  const HeldDir& dir = *replacement.dir;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = randomTempName(replacement.name);
    int fd = -1;
    bool taken = false;
    createNoted(notedPath(dir, temp), [&] {
      fd = createNewFileAt(dir.fd, temp, mode, taken);
      return fd >= 0;
    });
    if (fd >= 0) {
      replacement.tempName = temp;
      replacement.out = outputOn(fd, notedPath(dir, temp));
      return replacement.out.fd >= 0;
    }
    if (!taken) return false;
  }
  return false;
}

bool startReplacement(Replacement& replacement, const HeldDir& dir, const std::string& name,
                      unsigned mode) {
  replacement.dir = &dir;
  replacement.name = name;
  replacement.tempName.clear();
  if (dir.fd < 0 || !tempNameFits(name)) return false;
  bool unsupported = false;
  const int fd = createUnnamedFileIn(dir.fd, mode, unsupported);
  if (fd >= 0) {
    replacement.out = outputOn(fd, notedPath(dir, name));
    return replacement.out.fd >= 0;
  }
  if (!unsupported) return false;
  return startNamed(replacement, mode);
}

void startWriteback(TextFile& file) {
  if (file.fd >= 0) beginWriteback(file.fd);
}

bool finishContent(Replacement& replacement, const FileStatus* model) {
  TextFile& out = replacement.out;
  if (!flushOutput(out)) return false;
  if (model != nullptr && !takeOwnerAndMode(out.fd, *model)) return false;
  // One sync takes the content and the owner and bits set on it to disk.
  return flushToDisk(out);
}

bool linkOpenFile(int fd, const HeldDir& dir, const std::string& name) {
  bool taken = false;
  return linkOpenFileAt(fd, dir.fd, name, taken);
}

// An unnamed file gets a temp name first: a name cannot be made over an existing one.
static bool nameUnnamed(Replacement& replacement) {
  const HeldDir& dir = *replacement.dir;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = randomTempName(replacement.name);
    bool taken = false;
    if (createNoted(notedPath(dir, temp),
                    [&] { return linkOpenFileAt(replacement.out.fd, dir.fd, temp, taken); })) {
      replacement.tempName = temp;
      return true;
    }
    if (!taken) return false;
  }
  return false;
}

static void syncDir(const HeldDir& dir) {
  if (dir.fd >= 0) syncDirectory(dir.fd);
}

bool putInPlace(Replacement& replacement) {
  const HeldDir& dir = *replacement.dir;
  if (replacement.tempName.empty() && !nameUnnamed(replacement)) {
    abandon(replacement);
    return false;
  }
  const std::string temp = replacement.tempName;
  const bool placed = finishNoted(notedPath(dir, temp), [&] {
    if (renameInDir(dir.fd, temp, replacement.name)) return true;
    removeNameIn(dir.fd, temp);
    return false;
  });
  replacement.tempName.clear();
  closeFile(replacement.out);
  syncDir(dir);
  return placed;
}

void abandon(Replacement& replacement) {
  closeFile(replacement.out);
  if (replacement.tempName.empty()) return;
  const HeldDir& dir = *replacement.dir;
  finishNoted(notedPath(dir, replacement.tempName),
              [&] { return removeNameIn(dir.fd, replacement.tempName); });
  replacement.tempName.clear();
}

// The file's bytes from its first on, read by position: the descriptor's offset is left alone.
static bool copyOpenFile(int fd, const FileStatus& info, TextFile& out) {
  std::vector<char> buffer(1 << 20);
  int64_t offset = 0;
  for (;;) {
    const int64_t got = readBytesAt(fd, buffer.data(), buffer.size(), uint64_t(offset));
    if (got < 0) return false;
    if (got == 0) break;
    // A failed write is not noticed here; it shows when finishContent flushes.
    writeBytes(out, std::string_view(buffer.data(), size_t(got)));
    offset += got;
  }
  // A short copy must not pass for the backup.
  return offset == info.size;
}

bool backUpOpenFile(int fd, const FileStatus& info, const HeldDir& dir,
                    const std::string& backupName) {
  if (dir.fd < 0) return false;
  if (linkOpenFile(fd, dir, backupName)) {
    syncDir(dir);
    return true;
  }
  // An older backup gives way to the current file: it always means the map before the last
  // upgrade.
  return replaceWithCopy(fd, info, dir, backupName);
}

bool replaceWithCopy(int fd, const FileStatus& info, const HeldDir& dir, const std::string& name) {
  Replacement copy;
  if (!startReplacement(copy, dir, name)) return false;
  if (!copyOpenFile(fd, info, copy.out) || !finishContent(copy, &info)) {
    abandon(copy);
    return false;
  }
  return putInPlace(copy);
}

bool replaceWithLines(const HeldDir& dir, const std::string& name,
                      const std::vector<std::string>& lines, unsigned mode) {
  removeLeftovers(dir, name);
  Replacement replacement;
  if (!startReplacement(replacement, dir, name, mode)) return false;
  for (const std::string& line : lines) writeLine(replacement.out, line);
  if (finishContent(replacement, nullptr)) return putInPlace(replacement);
  abandon(replacement);
  return false;
}
