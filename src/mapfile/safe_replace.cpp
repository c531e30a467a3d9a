#include "mapfile/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/path_helpers.h"

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

TextFile createTempBeside(const std::string& path, std::string& tempPath) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Hidden and ending in ".tmp": never listed as a map nor taken for an attribute cache.
  std::string pattern = dir + "." + name + ".XXXXXX.tmp";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkostemps(buffer.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    tempPath.clear();
    return TextFile{};
  }
  close(fd);
  tempPath = buffer.data();
  TextFile file = openOutput(tempPath);  // reopens the file just reserved, which is empty
  if (file.fd < 0) {
    unlink(tempPath.c_str());
    tempPath.clear();
  }
  return file;
}

void startWriteback(TextFile& file) {
  if (file.fd >= 0) sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool finishTemp(TextFile& file, const std::string& tempPath, const std::string& model) {
  bool ok = flushToDisk(file);
  ok = closeFile(file) && ok;
  struct stat modelStat;
  ok = ok && stat(model.c_str(), &modelStat) == 0;
  if (ok) {
    // A failed chown only means the file stays ours, as any newly written file would.
    if (lchown(tempPath.c_str(), modelStat.st_uid, modelStat.st_gid) != 0) errno = 0;
    ok = chmod(tempPath.c_str(), modelStat.st_mode & 07777) == 0;
  }
  if (!ok) unlink(tempPath.c_str());
  return ok;
}

// A synced copy of path in a new temp file beside backupPath; empty when it failed.
static std::string copyToTemp(const std::string& path, const std::string& backupPath) {
  std::string tempPath;
  TextFile out = createTempBeside(backupPath, tempPath);
  if (tempPath.empty()) return "";
  TextFile in = openInput(path);
  struct stat inStat;
  bool ok = in.fd >= 0 && fstat(in.fd, &inStat) == 0;
  off_t copied = 0;
  for (std::string_view bytes = bufferedBytes(in); ok && !bytes.empty();
       bytes = bufferedBytes(in)) {
    writeBytes(out, bytes);
    copied += bytes.size();
    skipBytes(in, bytes.size());
  }
  // A read error ends the data early; a short copy must not pass for the backup.
  ok = ok && copied == inStat.st_size;
  closeFile(in);
  if (!ok) {
    closeFile(out);
    unlink(tempPath.c_str());
    return "";
  }
  return finishTemp(out, tempPath, path) ? tempPath : "";
}

bool backUpFile(const std::string& path, const std::string& backupPath) {
  if (link(path.c_str(), backupPath.c_str()) == 0) return true;
  const bool backupThere = errno == EEXIST;
  const std::string copy = copyToTemp(path, backupPath);
  if (copy.empty()) return false;
  // An older backup gives way to the current file; otherwise nothing is ever replaced.
  const bool placed = backupThere ? std::rename(copy.c_str(), backupPath.c_str()) == 0
                                  : renameFile(copy, backupPath);
  if (!placed) unlink(copy.c_str());
  return placed;
}

bool replaceWithTemp(const std::string& tempPath, const std::string& path) {
  if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
    unlink(tempPath.c_str());
    return false;
  }
  const int dirFd = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}
