#include "mapfile/goal_lines.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "mapfile/goal_line_starts.h"
#include "mapfile/safe_replace.h"
#include "platform/files/data_extent.h"
#include "platform/files/open_file.h"
#include "text/quote_text.h"

namespace {

const std::string oldGoalLine = quoteText("radius") + " " + quoteText("0.125");
const std::string newGoalLine = quoteText("radius") + " " + quoteText("0.1375");
const std::string goalClassLine =
    quoteText("classname") + " " + quoteText("info_player_deathmatch");

// A line of any kind below is no longer than this, less its line end; a line end holds up to
// two CRs before its LF.
constexpr size_t longestKindLine = 64;
constexpr size_t longestKept = longestKindLine + 2;
constexpr size_t readChunk = 1024 * 1024;  // large blocks: a call per megabyte, not per line
constexpr size_t slack = 64;
constexpr uint64_t writebackStep = 2u
                                   << 20;  // past the data, so the screen may look one byte ahead

enum class LineKind { Other, Open, Close, GoalClass, OtherClass, OldRadius };
const std::string classKey = quoteText("classname") + " ";

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Lines of no other first byte are never of a kind: most lines of a map are brush faces.
LineKind kindOf(std::string_view content) {
  if (content == oldGoalLine) return LineKind::OldRadius;
  if (content == goalClassLine) return LineKind::GoalClass;
  if (content.starts_with(classKey)) return LineKind::OtherClass;
  while (!content.empty() && isBlank(content.front())) content.remove_prefix(1);
  while (!content.empty() && isBlank(content.back())) content.remove_suffix(1);
  if (content == "{") return LineKind::Open;
  if (content == "}") return LineKind::Close;
  return LineKind::Other;
}

enum class Goal { Unknown, Yes, No };

// Where the scan stands in the map's entities.
struct Entities {
  uint64_t depth = 0;  // 1: at an entity's own lines, deeper: in a brush or patch
  Goal goal = Goal::Unknown;
  bool oldRadius = false;  // the entity open has an old radius line of its own
};

// Follows one line; true when it is an old radius line of the entity open.
bool follow(Entities& at, LineKind kind) {
  switch (kind) {
    case LineKind::Open:
      if (at.depth == 0) at = Entities{};
      ++at.depth;
      return false;
    case LineKind::Close:
      if (at.depth > 0) --at.depth;
      return false;
    case LineKind::GoalClass:
    case LineKind::OtherClass:
      // An entity's first classname line is its classname.
      if (at.depth == 1 && at.goal == Goal::Unknown) {
        at.goal = kind == LineKind::GoalClass ? Goal::Yes : Goal::No;
      }
      return false;
    case LineKind::OldRadius:
      if (at.depth != 1) return false;
      at.oldRadius = true;
      return true;
    default:
      return false;
  }
}

// A map read by position in pieces: a line too short to be cut off is carried to the front of
// the next piece, a longer one is known to be of no kind.
struct MapReader {
  int fd = -1;
  size_t chunk = readChunk;   // bytes a read asks for
  uint64_t nextRead = 0;      // file offset of the next read
  uint64_t bufferOffset = 0;  // file offset of buffer[0]
  std::vector<char> buffer;   // sized to the chunk by the first fill
  size_t held = 0;            // bytes in buffer
  size_t linesEnd = 0;        // after the last whole line held (at the end of the data: held)
  bool midLine = false;       // buffer[0] lies inside a line too long to be of any kind
  bool ended = false;
  bool failed = false;
  uint64_t bytesRead = 0;
  bool skipHoles = false;  // a scan reads only where the file holds data
  uint64_t dataEnd = 0;    // where the data extent read now ends
};

// Past the data found so far the next is looked for. A hole holds no line end: what was cut
// before it and what follows it up to the next line end are one line, too long to be of a kind.
void passHole(MapReader& reader) {
  if (!reader.skipHoles || reader.nextRead < reader.dataEnd) return;
  const DataExtent extent = dataExtentFrom(reader.fd, reader.nextRead);
  reader.dataEnd = extent.end;
  if (extent.start <= reader.nextRead) return;
  reader.held = 0;
  reader.midLine = true;
  reader.nextRead = extent.start;
}

// What the next read asks for: a chunk, never past the data extent when holes are skipped.
size_t readSize(const MapReader& reader) {
  if (!reader.skipHoles) return reader.chunk;
  return size_t(std::min<uint64_t>(reader.chunk, reader.dataEnd - reader.nextRead));
}

// Reads the next piece after what was carried; false when nothing is held any more.
bool fill(MapReader& reader) {
  // A look ahead at one entity asks for little at first: it must not cost a megabyte each.
  const size_t room = longestKept + reader.chunk + slack;
  if (reader.buffer.size() < room) reader.buffer.resize(room);
  if (!reader.ended) {
    passHole(reader);
    const int64_t got = readBytesAt(reader.fd, reader.buffer.data() + reader.held, readSize(reader),
                                    reader.nextRead);
    if (got <= 0) {
      reader.ended = true;
      reader.failed = got < 0;
    } else {
      reader.held += size_t(got);
      reader.nextRead += uint64_t(got);
      reader.bytesRead += uint64_t(got);
    }
  }
  reader.bufferOffset = reader.nextRead - reader.held;
  std::memset(reader.buffer.data() + reader.held, 0, slack);
  if (reader.ended) {
    reader.linesEnd = reader.held;
  } else {
    const void* lastLf = memrchr(reader.buffer.data(), '\n', reader.held);
    reader.linesEnd =
        lastLf == nullptr ? 0 : static_cast<const char*>(lastLf) - reader.buffer.data() + 1;
  }
  return reader.held > 0;
}

// Where the bytes to be carried to the next piece start: the cut line when it is short enough
// to be of a kind, else nothing (its bytes are then known to be of no kind).
size_t carryFrom(const MapReader& reader) {
  const size_t cut = reader.held - reader.linesEnd;
  const bool insideLongLine = reader.midLine && reader.linesEnd == 0;
  if (reader.ended || insideLongLine || cut > longestKept) return reader.held;
  return reader.linesEnd;
}

// Moves the carried bytes to the front, for the next piece.
void carry(MapReader& reader, size_t from) {
  const size_t cut = reader.held - from;
  const bool cutLong = from == reader.held && reader.held > reader.linesEnd;
  reader.midLine = !reader.ended && cutLong;
  std::memmove(reader.buffer.data(), reader.buffer.data() + from, cut);
  reader.held = cut;
}

void carryCut(MapReader& reader) {
  carry(reader, carryFrom(reader));
}

// The kind of the line that starts at start, and where its bytes (before its line end) end.
LineKind lineAt(const MapReader& reader, size_t start, size_t& contentEnd) {
  const char* data = reader.buffer.data();
  const size_t room = std::min(reader.linesEnd - start, longestKept + 1);
  const void* lf = std::memchr(data + start, '\n', room);
  size_t end;
  size_t crs = 2;
  if (lf != nullptr) {
    end = size_t(static_cast<const char*>(lf) - data);
  } else if (start + room == reader.linesEnd && reader.ended) {
    end = reader.linesEnd;  // the last line, without a line end: only a CR that ends the file
    crs = 1;
  } else {
    return LineKind::Other;
  }
  while (crs > 0 && end > start && data[end - 1] == '\r') {
    --end;
    --crs;
  }
  contentEnd = end;
  if (end - start > longestKindLine) return LineKind::Other;
  return kindOf(std::string_view(data + start, end - start));
}

// Calls visit(kind, start, contentEnd) for every line of a kind in the piece held, in order,
// until visit returns false; false then.
template <class Visit>
bool eachKindLine(const MapReader& reader, Visit&& visit) {
  const char* data = reader.buffer.data();
  const size_t end = reader.linesEnd;
  auto take = [&](size_t start) {
    size_t contentEnd = start;
    const LineKind kind = lineAt(reader, start, contentEnd);
    return kind == LineKind::Other || visit(kind, start, contentEnd);
  };
  if (!reader.midLine && end > 0 && mayStartKind(data[0]) && !take(0)) return false;
  uint32_t starts[256];
  // A start at end belongs to the next piece: only LFs before end - 1 are looked at.
  for (size_t pos = 0; pos + 1 < end;) {
    const size_t found = likelyStarts(data, pos, end - 1, starts, std::size(starts));
    for (size_t i = 0; i < found; ++i) {
      if (!take(starts[i])) return false;
    }
  }
  return true;
}

// The same from the lines already held after from, when they settle it; Unknown when the
// entity goes on past them. Most entities are short and end in the piece that holds them.
Goal goalInHeld(const MapReader& reader, size_t from) {
  const char* data = reader.buffer.data();
  Entities at;
  at.depth = 1;
  for (size_t start = from; start < reader.linesEnd;) {
    const void* lf = std::memchr(data + start, '\n', reader.linesEnd - start);
    if (lf == nullptr) return Goal::Unknown;
    start = size_t(static_cast<const char*>(lf) - data) + 1;  // the next line
    if (start >= reader.linesEnd) return Goal::Unknown;
    size_t contentEnd = start;
    follow(at, lineAt(reader, start, contentEnd));
    if (at.goal != Goal::Unknown) return at.goal;
    if (at.depth == 0) return Goal::No;
  }
  return Goal::Unknown;
}

// Whether the entity open at offset, whose classname line was not before it, has the goal's
// further on.
Goal goalAhead(int fd, uint64_t offset) {
  MapReader reader;
  reader.fd = fd;
  reader.nextRead = offset;
  // Most entities are short: the reads grow only when this one is not.
  reader.chunk = 4096;
  Entities at;
  at.depth = 1;
  while (fill(reader)) {
    const bool goOn = eachKindLine(reader, [&](LineKind kind, size_t, size_t) {
      follow(at, kind);
      return at.depth > 0 && at.goal == Goal::Unknown;
    });
    if (!goOn) break;
    carryCut(reader);
    reader.chunk = std::min(readChunk, reader.chunk * 2);
  }
  return at.goal == Goal::Yes ? Goal::Yes : Goal::No;
}

// Gathers pieces of output and writes them at once, before the buffer they point into changes.
struct Gathered {
  std::vector<std::string_view> pieces;
  void add(const char* bytes, size_t size) {
    if (size > 0) pieces.emplace_back(bytes, size);
  }
};

}  // namespace

bool holdsOldGoalLine(int fd) {
  return holdsOldGoalLine(fd, {}).value_or(false);
}

std::optional<bool> holdsOldGoalLine(int fd, const std::function<bool()>& stopWanted) {
  MapReader reader;
  reader.fd = fd;
  reader.skipHoles = true;
  Entities at;
  bool found = false;
  while (!found) {
    const uint64_t readBefore = reader.bytesRead;
    if (!fill(reader)) break;
    const bool anotherRead = readBefore > 0 && reader.bytesRead > readBefore;
    if (anotherRead && stopWanted && stopWanted()) return std::nullopt;
    eachKindLine(reader, [&](LineKind kind, size_t, size_t) {
      follow(at, kind);
      found = at.depth > 0 && at.goal == Goal::Yes && at.oldRadius;
      return !found;
    });
    carryCut(reader);
  }
  return found;
}

bool writeWithNewGoalLines(int fd, uint64_t size, TextFile& out) {
  MapReader reader;
  reader.fd = fd;
  Entities at;
  Gathered gathered;
  uint64_t written = 0;
  while (fill(reader)) {
    const char* data = reader.buffer.data();
    size_t copyFrom = 0;
    eachKindLine(reader, [&](LineKind kind, size_t start, size_t contentEnd) {
      if (!follow(at, kind)) return true;
      if (at.goal == Goal::Unknown) at.goal = goalInHeld(reader, contentEnd);
      if (at.goal == Goal::Unknown) at.goal = goalAhead(fd, reader.bufferOffset + contentEnd);
      if (at.goal == Goal::Yes) {
        gathered.add(data + copyFrom, start - copyFrom);
        gathered.add(newGoalLine.data(), newGoalLine.size());
        copyFrom = contentEnd;
      }
      return true;
    });
    const size_t carriedFrom = carryFrom(reader);
    gathered.add(data + copyFrom, carriedFrom - copyFrom);
    writeGathered(out, gathered.pieces);
    gathered.pieces.clear();
    carry(reader, carriedFrom);
    // The disk writes what is done while the rest is worked on, so the final sync is short.
    if (reader.bytesRead / writebackStep != written / writebackStep) startWriteback(out);
    written = reader.bytesRead;
  }
  return !reader.failed && reader.bytesRead == size && !out.writeFailed;
}
