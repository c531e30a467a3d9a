#include "mapfile/safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <vector>

#include "platform/clean_end.h"

static std::atomic<bool> namedTempFiles{false};
static constexpr size_t randomPart = 6;
static const std::string tempEnding = ".tmp";
static const char tempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

void useNamedTempFiles(bool named) {
  namedTempFiles = named;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OpenDir::OpenDir(const std::string& dirPath) : held(holdDirectory(dirPath)), path(dirPath) {
  fd = held.fd;
}

OpenDir::OpenDir(const HeldDir& dir, const std::string& dirPath) : fd(dir.fd), path(dirPath) {}

// Hidden and ending in ".tmp": never listed as a map nor taken for an attribute cache.
static std::string tempPrefix(const std::string& name) {
  return "." + name + ".";
}

bool tempNameFits(const std::string& name) {
  return tempPrefix(name).size() + randomPart + tempEnding.size() <= NAME_MAX;
}

static std::string randomTempName(const std::string& name) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string temp = tempPrefix(name);
  for (size_t i = 0; i < randomPart; ++i) temp += tempLetters[random() % (sizeof tempLetters - 1)];
  return temp + tempEnding;
}

static bool isTempNameOf(const std::string& entry, const std::string& name) {
  const std::string prefix = tempPrefix(name);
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

void removeLeftovers(const OpenDir& dir, const std::string& name) {
  if (dir.fd < 0) return;
  const int listFd = ::openat(dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (listing == nullptr) {
    if (listFd >= 0) ::close(listFd);
    return;
  }
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(listing)) {
    if (isTempNameOf(entry->d_name, name)) leftovers.push_back(entry->d_name);
  }
  ::closedir(listing);
  // Removing a name never touches what a link of that name points to.
  for (const std::string& leftover : leftovers) ::unlinkat(dir.fd, leftover.c_str(), 0);
}

static std::string notedPath(const OpenDir& dir, const std::string& name) {
  return dir.path + "/" + name;
}

// The named form, for file systems without unnamed files.
static bool startNamed(Replacement& replacement, mode_t mode) {
  const OpenDir& dir = *replacement.dir;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = randomTempName(replacement.name);
    int fd = -1;
    int failure = 0;
    createNoted(notedPath(dir, temp), [&] {
      fd = ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
      failure = errno;
      return fd >= 0;
    });
    if (fd >= 0) {
      replacement.tempName = temp;
      replacement.out = outputOn(fd, notedPath(dir, temp));
      return replacement.out.fd >= 0;
    }
    if (failure != EEXIST) return false;
  }
  return false;
}

bool startReplacement(Replacement& replacement, const OpenDir& dir, const std::string& name,
                      mode_t mode) {
  replacement.dir = &dir;
  replacement.name = name;
  replacement.tempName.clear();
  if (dir.fd < 0 || !tempNameFits(name)) return false;
  if (!namedTempFiles) {
    const int fd = ::openat(dir.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      replacement.out = outputOn(fd, notedPath(dir, name));
      return replacement.out.fd >= 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  return startNamed(replacement, mode);
}

void startWriteback(TextFile& file) {
  if (file.fd >= 0) sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool finishContent(Replacement& replacement, const struct stat* model) {
  TextFile& out = replacement.out;
  if (!flushOutput(out)) return false;
  if (model != nullptr) {
    // Set after the last write, which would clear set-user-ID bits again. A failed chown only
    // means the file stays ours, as any new file would; it then keeps no set-ID bits either.
    const bool sameOwner = ::fchown(out.fd, model->st_uid, model->st_gid) == 0;
    const mode_t bits = model->st_mode & (sameOwner ? 07777 : 01777);
    if (::fchmod(out.fd, bits) != 0) return false;
  }
  // One sync takes the content and the owner and bits set on it to disk.
  return flushToDisk(out);
}

bool linkOpenFile(int fd, const OpenDir& dir, const std::string& name) {
  if (::linkat(fd, "", dir.fd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // Without the privilege AT_EMPTY_PATH needs, the descriptor's name in /proc does the same.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dir.fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// An unnamed file gets a temp name first: a name cannot be made over an existing one.
static bool nameUnnamed(Replacement& replacement) {
  const OpenDir& dir = *replacement.dir;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = randomTempName(replacement.name);
    int failure = 0;
    if (createNoted(notedPath(dir, temp), [&] {
          const bool linked = linkOpenFile(replacement.out.fd, dir, temp);
          failure = errno;
          return linked;
        })) {
      replacement.tempName = temp;
      return true;
    }
    if (failure != EEXIST) return false;
  }
  return false;
}

static void syncDir(const OpenDir& dir) {
  if (dir.fd >= 0) ::fsync(dir.fd);
}

bool putInPlace(Replacement& replacement) {
  const OpenDir& dir = *replacement.dir;
  if (replacement.tempName.empty() && !nameUnnamed(replacement)) {
    abandon(replacement);
    return false;
  }
  const std::string temp = replacement.tempName;
  const bool placed = finishNoted(notedPath(dir, temp), [&] {
    if (::renameat(dir.fd, temp.c_str(), dir.fd, replacement.name.c_str()) == 0) return true;
    ::unlinkat(dir.fd, temp.c_str(), 0);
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
  const OpenDir& dir = *replacement.dir;
  finishNoted(notedPath(dir, replacement.tempName),
              [&] { return ::unlinkat(dir.fd, replacement.tempName.c_str(), 0) == 0; });
  replacement.tempName.clear();
}

// The file's bytes from its first on, read by position: the descriptor's offset is left alone.
static bool copyOpenFile(int fd, const struct stat& info, TextFile& out) {
  std::vector<char> buffer(1 << 20);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    writeBytes(out, std::string_view(buffer.data(), size_t(got)));
    offset += got;
  }
  // A short copy must not pass for the backup.
  return offset == info.st_size;
}

bool backUpOpenFile(int fd, const struct stat& info, const OpenDir& dir,
                    const std::string& backupName) {
  if (dir.fd < 0) return false;
  if (linkOpenFile(fd, dir, backupName)) {
    syncDir(dir);
    return true;
  }
  // An older backup gives way to the current file: it always means the map before the last
  // upgrade.
  Replacement copy;
  if (!startReplacement(copy, dir, backupName)) return false;
  if (!copyOpenFile(fd, info, copy.out) || !finishContent(copy, &info)) {
    abandon(copy);
    return false;
  }
  return putInPlace(copy);
}

bool replaceWithLines(const OpenDir& dir, const std::string& name,
                      const std::vector<std::string>& lines, mode_t mode) {
  removeLeftovers(dir, name);
  Replacement replacement;
  if (!startReplacement(replacement, dir, name, mode)) return false;
  for (const std::string& line : lines) writeLine(replacement.out, line);
  if (finishContent(replacement, nullptr)) return putInPlace(replacement);
  abandon(replacement);
  return false;
}
