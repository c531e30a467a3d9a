#include "mapfile/goal_radius.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "mapfile/safe_replace.h"
#include "mapfile/text_file.h"
#include "text/quote_text.h"

static std::string oldGoalLine() {
  return quoteText("radius") + " " + quoteText("0.125");
}
static std::string newGoalLine() {
  return quoteText("radius") + " " + quoteText("0.1375");
}

// Walks the lines of a map as readLine would give them, without holding any line: whole lines
// in the buffer are judged at once, a line cut by the buffer's end is carried in a few counters.
struct LineScan {
  std::string oldLine = oldGoalLine();
  std::string newLine = newGoalLine();
  TextFile* out = nullptr;  // null: only look for an old line
  bool found = false;
  bool sawData = false;
  bool inLine = false;        // part of the current line was taken from an earlier buffer
  bool candidate = true;      // the line so far is a prefix of the old line, or it and CRs
  size_t matched = 0;         // candidate: bytes of the old line matched
  size_t candidateCRs = 0;    // candidate: CRs after the whole old line
  size_t pendingCRs = 0;      // not a candidate: trailing CRs withheld, they may end the line
  std::vector<char> staging;  // output gathered, so that it is written in big pieces
  size_t staged = 0;
};

static void flushStaging(LineScan& scan) {
  if (scan.staged > 0) writeBytes(*scan.out, std::string_view(scan.staging.data(), scan.staged));
  scan.staged = 0;
}

// Pieces as large as the file's own buffer go straight through; the rest are gathered.
static void emit(LineScan& scan, std::string_view bytes) {
  const bool direct = bytes.size() >= scan.out->buffer.size() || bytes.size() > scan.staging.size();
  if (direct || scan.staged + bytes.size() > scan.staging.size()) flushStaging(scan);
  if (direct) {
    writeBytes(*scan.out, bytes);
    return;
  }
  std::memcpy(scan.staging.data() + scan.staged, bytes.data(), bytes.size());
  scan.staged += bytes.size();
}

// The common case kept short: a whole line and its CR LF into the staging area.
static void emitLine(LineScan& scan, const char* bytes, size_t size) {
  if (scan.staged + size + 2 > scan.staging.size()) {
    emit(scan, std::string_view(bytes, size));
    emit(scan, "\r\n");
    return;
  }
  char* to = scan.staging.data() + scan.staged;
  std::memcpy(to, bytes, size);
  to[size] = '\r';
  to[size + 1] = '\n';
  scan.staged += size + 2;
}

static size_t trailingCRs(const char* bytes, size_t size, size_t most) {
  size_t count = 0;
  while (count < most && count < size && bytes[size - 1 - count] == '\r') ++count;
  return count;
}

static void writeCRs(LineScan& scan, size_t count) {
  static const std::string crs(256, '\r');
  for (; count > 0; count -= std::min(count, crs.size())) {
    emit(scan, std::string_view(crs.data(), std::min(count, crs.size())));
  }
}

// The end of a line cut by a buffer's end: its replacement or its own last bytes, then CR LF.
static void writeLineOut(LineScan& scan, std::string_view line, size_t innerCRs) {
  emit(scan, line);
  writeCRs(scan, innerCRs);
  emit(scan, "\r\n");
}

static void takeWholeLine(LineScan& scan, const char* start, size_t size) {
  const size_t content = size - trailingCRs(start, size, 2);
  const bool isOld =
      content == scan.oldLine.size() && std::memcmp(start, scan.oldLine.data(), content) == 0;
  if (isOld) scan.found = true;
  if (scan.out == nullptr) return;
  if (isOld) {
    emitLine(scan, scan.newLine.data(), scan.newLine.size());
  } else {
    emitLine(scan, start, content);
  }
}

// Bytes of a line whose end is not in this buffer, or the last piece of such a line.
static void takePart(LineScan& scan, const char* bytes, size_t size) {
  if (size == 0) return;
  scan.inLine = true;
  if (scan.candidate) {
    size_t i = 0;
    while (i < size && scan.matched < scan.oldLine.size() &&
           bytes[i] == scan.oldLine[scan.matched]) {
      ++scan.matched;
      ++i;
    }
    if (scan.matched == scan.oldLine.size()) {
      while (i < size && bytes[i] == '\r') {
        ++scan.candidateCRs;
        ++i;
      }
    }
    if (i == size) return;
    scan.candidate = false;
    if (scan.out != nullptr) emit(scan, std::string_view(scan.oldLine.data(), scan.matched));
    scan.pendingCRs = scan.candidateCRs;
    bytes += i;
    size -= i;
  }
  if (scan.out == nullptr) return;
  const size_t content = size - trailingCRs(bytes, size, size);
  if (content > 0) {
    writeCRs(scan, scan.pendingCRs);  // CRs inside the line are ordinary bytes
    scan.pendingCRs = 0;
    emit(scan, std::string_view(bytes, content));
  }
  scan.pendingCRs += size - content;
}

static void resetLine(LineScan& scan) {
  scan.inLine = false;
  scan.candidate = true;
  scan.matched = 0;
  scan.candidateCRs = 0;
  scan.pendingCRs = 0;
}

// Up to two CRs before an LF are part of the line end; at the end of the data only one is.
static void endLine(LineScan& scan, bool atDataEnd) {
  const size_t dropped = atDataEnd ? 1 : 2;
  if (scan.candidate) {
    const bool whole = scan.matched == scan.oldLine.size();
    const size_t kept = scan.candidateCRs - std::min(scan.candidateCRs, dropped);
    if (whole && kept == 0) scan.found = true;
    if (scan.out != nullptr) {
      if (whole && kept == 0) {
        writeLineOut(scan, scan.newLine, 0);
      } else {
        writeLineOut(scan, std::string_view(scan.oldLine.data(), scan.matched), kept);
      }
    }
  } else if (scan.out != nullptr) {
    writeLineOut(scan, "", scan.pendingCRs - std::min(scan.pendingCRs, dropped));
  }
  resetLine(scan);
}

// Runs the scan over the whole file (or up to the first old line when only looking); returns
// the bytes consumed.
static uint64_t scanLines(TextFile& in, LineScan& scan) {
  constexpr uint64_t writebackStep = 2u << 20;
  uint64_t consumed = 0;
  for (std::string_view bytes = bufferedBytes(in); !bytes.empty(); bytes = bufferedBytes(in)) {
    scan.sawData = true;
    const char* data = bytes.data();
    const size_t size = bytes.size();
    size_t pos = 0;
    while (pos < size && !(scan.found && scan.out == nullptr)) {
      const void* lf = std::memchr(data + pos, '\n', size - pos);
      if (lf == nullptr) {
        takePart(scan, data + pos, size - pos);
        pos = size;
        break;
      }
      const size_t lineEnd = static_cast<const char*>(lf) - data;
      if (scan.inLine) {
        takePart(scan, data + pos, lineEnd - pos);
        endLine(scan, false);
      } else {
        takeWholeLine(scan, data + pos, lineEnd - pos);
      }
      pos = lineEnd + 1;
    }
    skipBytes(in, pos);
    consumed += pos;
    if (scan.found && scan.out == nullptr) return consumed;
    // The disk writes what is done while the rest is worked on, so the final sync is short.
    if (scan.out != nullptr && consumed % writebackStep < pos) startWriteback(*scan.out);
  }
  if (scan.inLine) {
    endLine(scan, true);
  } else if (!scan.sawData && scan.out != nullptr) {
    writeLineOut(scan, "", 0);  // an empty file reads as one empty line
  }
  if (scan.out != nullptr) flushStaging(scan);
  return consumed;
}

bool hasOldGoalRadius(const std::string& mapPath) {
  return hasOldGoalRadius(holdDirectory(directoryOf(mapPath)), lastName(mapPath));
}

bool hasOldGoalRadius(const HeldDir& dir, const std::string& mapName) {
  TextFile map = openInputAt(dir.fd, mapName, true);
  LineScan scan;
  scanLines(map, scan);
  closeFile(map);
  return scan.found;
}

// The upgraded text of the open map into out; false when the map could not be read to its end.
static bool writeUpgraded(TextFile& map, const struct stat& info, TextFile& out) {
  LineScan scan;
  scan.out = &out;
  scan.staging.resize(4 * std::max<size_t>(out.buffer.size(), 4096));
  return scanLines(map, scan) == static_cast<uint64_t>(info.st_size);
}

// Where the upgrade writes: a map that is a link is upgraded where it points, and the link
// stays; its backup is a file of its own beside the link. The link's text is followed from the
// directory held, never a path resolved and opened again, so a directory swapped for a link
// meanwhile is not followed.
static bool placesOf(const HeldDir& dir, const std::string& mapName, FileAtEnd& target) {
  return followName(dir, mapName, target) && target.dir.fd >= 0;
}

static bool namesFit(const std::string& targetName, const std::string& backupName) {
  return tempNameFits(targetName) && tempNameFits(backupName);
}

// A path that reaches the held directory itself, whatever its own path leads to by then: what
// an ending removes by name is then removed there.
static std::string heldPath(const HeldDir& dir) {
  return "/proc/self/fd/" + std::to_string(dir.fd);
}

static UpgradeResult rewrite(const HeldDir& dir, const std::string& mapName,
                             const FileAtEnd& target) {
  const OpenDir mapDir(target.dir, heldPath(target.dir)), backupDir(dir, heldPath(dir));
  const std::string backupName = mapName + ".bak";
  // Read, backed up and measured through this one descriptor: never reopened by name.
  const int fd =
      openat(target.dir.fd, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  TextFile map = inputOn(fd, mapName);
  struct stat info, looked;
  if (map.fd < 0 || fstat(map.fd, &info) != 0) return UpgradeResult::CannotRead;
  // The file opened is the one whose owner the links were judged by.
  if (!statAt(target.dir, target.name, looked, false) || looked.st_ino != info.st_ino ||
      looked.st_dev != info.st_dev) {
    return UpgradeResult::UntrustedLink;
  }
  removeLeftovers(mapDir, target.name);
  removeLeftovers(backupDir, backupName);
  Replacement upgraded;
  if (!startReplacement(upgraded, mapDir, target.name)) return UpgradeResult::WriteFailed;
  if (!writeUpgraded(map, info, upgraded.out) || !finishContent(upgraded, &info)) {
    abandon(upgraded);
    return UpgradeResult::WriteFailed;
  }
  // The map is replaced only once its old content is safe in the backup.
  if (!backUpOpenFile(map.fd, info, backupDir, backupName)) {
    abandon(upgraded);
    return UpgradeResult::BackupFailed;
  }
  return putInPlace(upgraded) ? UpgradeResult::Upgraded : UpgradeResult::WriteFailed;
}

static std::optional<UpgradeResult> obstacleTo(const HeldDir& dir, const std::string& mapName,
                                               FileAtEnd& target) {
  if (!placesOf(dir, mapName, target)) return UpgradeResult::CannotRead;
  if (!target.trusted) return UpgradeResult::UntrustedLink;
  if (!namesFit(target.name, mapName + ".bak")) return UpgradeResult::NameTooLong;
  return std::nullopt;
}

std::optional<UpgradeResult> whyNotUpgradable(const std::string& mapPath) {
  return whyNotUpgradable(holdDirectory(directoryOf(mapPath)), lastName(mapPath));
}

std::optional<UpgradeResult> whyNotUpgradable(const HeldDir& dir, const std::string& mapName) {
  FileAtEnd target;
  return obstacleTo(dir, mapName, target);
}

UpgradeResult rewriteGoalRadii(const std::string& mapPath) {
  return rewriteGoalRadii(holdDirectory(directoryOf(mapPath)), lastName(mapPath));
}

UpgradeResult rewriteGoalRadii(const HeldDir& dir, const std::string& mapName) {
  if (!hasOldGoalRadius(dir, mapName)) return UpgradeResult::NotNeeded;
  FileAtEnd target;
  if (const std::optional<UpgradeResult> obstacle = obstacleTo(dir, mapName, target)) {
    return *obstacle;
  }
  return rewrite(dir, mapName, target);
}

bool upgradeFailed(UpgradeResult result) {
  return result != UpgradeResult::NotNeeded && result != UpgradeResult::Declined &&
         result != UpgradeResult::Upgraded;
}
