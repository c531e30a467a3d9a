#include "app/compile/compile_times.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "mapfile/safe_replace.h"
#include "platform/files/enter_dir.h"
#include "platform/files/held_dir.h"
#include "platform/files/user_home.h"

static const std::string logName = "compile-times";
static const std::string header = "bakeUI compile times 1";
static constexpr size_t longestLine = 8192;              // a path and its number
static constexpr uint32_t longestMs = 7 * 86400 * 1000;  // a week: anything more is nonsense

static bool absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

std::string compileTimesDir(const char* xdgStateHome, const char* home) {
  // A relative $XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
  if (absolute(xdgStateHome)) return std::string(xdgStateHome) + "/bakeUI";
  const std::string base = absolute(home) ? std::string(home) : homeInPasswordDatabase();
  return base.empty() ? "" : base + "/.local/state/bakeUI";
}

std::string userCompileTimesDir() {
  return compileTimesDir(getenv("XDG_STATE_HOME"), getenv("HOME"));
}

std::string compileTimeKey(const std::string& mapPath, const std::string& workDir) {
  if (!mapPath.starts_with('/') && workDir.empty()) return "";  // no key, kept nowhere
  const std::string path = mapPath.starts_with('/') ? mapPath : workDir + "/" + mapPath;
  // "a//./b" and "a/b" are one map; ".." is left, as a link may stand before it.
  std::string key;
  for (size_t at = 0; at < path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part(path.data() + at, end - at);
    if (!part.empty() && part != ".") key.append("/").append(part);
    at = end + 1;
  }
  return key.empty() ? "/" : key;
}

// "<ms>\t<key>": digits only, a sane duration and an absolute key.
static bool parseEntry(const std::string& line, LevelTime& entry) {
  const size_t tab = line.find('\t');
  if (tab == 0 || tab == std::string::npos || tab > 9 || tab + 1 >= line.size()) return false;
  uint64_t ms = 0;
  for (size_t i = 0; i < tab; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    ms = ms * 10 + uint64_t(line[i] - '0');
  }
  if (ms > longestMs || line[tab + 1] != '/') return false;
  entry = {line.substr(tab + 1), uint32_t(ms)};
  return true;
}

bool parseCompileTimes(TextFile& in, CompileTimes& times) {
  times = CompileTimes{};
  std::string line;
  if (!readLineUpTo(in, longestLine, line) || line != header) return false;
  CompileTimes read;
  while (!atEnd(in)) {
    LevelTime entry;
    if (read.entries.size() == mostCompileTimes || !readLineUpTo(in, longestLine, line) ||
        !parseEntry(line, entry) || !read.ms.emplace(entry.key, entry.ms).second) {
      return false;
    }
    read.entries.push_back(std::move(entry));
  }
  times = std::move(read);
  return true;
}

CompileTimes readCompileTimes(const std::string& dir) {
  CompileTimes times;
  if (dir.empty()) return times;
  const HeldDir held = holdDirectory(dir);
  if (held.fd < 0) return times;
  TextFile in = openInputAt(held.fd, logName, false);
  if (in.fd >= 0) parseCompileTimes(in, times);
  closeFile(in);
  return times;
}

// A key a line cannot hold is not kept: it would make the whole log nonsense.
static bool keepable(const LevelTime& entry) {
  return entry.key.starts_with('/') && entry.key.size() < longestLine - 16 &&
         entry.key.find_first_of("\r\n") == std::string::npos && entry.ms <= longestMs;
}

std::vector<std::string> compileTimesLines(CompileTimes times,
                                           const std::vector<LevelTime>& newest) {
  // Each key's last new time is the one kept, as the latest entry.
  std::unordered_map<std::string_view, size_t> lastAt;
  for (size_t i = 0; i < newest.size(); ++i) {
    if (keepable(newest[i])) lastAt[newest[i].key] = i;
  }
  std::vector<const LevelTime*> kept;
  for (const LevelTime& entry : times.entries) {
    if (!lastAt.contains(entry.key)) kept.push_back(&entry);
  }
  for (size_t i = 0; i < newest.size(); ++i) {
    const auto at = lastAt.find(newest[i].key);
    if (at != lastAt.end() && at->second == i) kept.push_back(&newest[i]);
  }
  const size_t first = kept.size() > mostCompileTimes ? kept.size() - mostCompileTimes : 0;
  std::vector<std::string> lines{header};
  for (size_t i = first; i < kept.size(); ++i) {
    lines.push_back(std::to_string(kept[i]->ms) + "\t" + kept[i]->key);
  }
  return lines;
}

// mkdir -p, each missing directory private; links the user set up are followed.
static bool makeStateDir(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    if (!makeDirectory(dir.substr(0, slash))) return false;
    if (slash == std::string::npos) return true;
  }
}

bool rememberCompileTimes(const std::string& dir, const std::vector<LevelTime>& newest) {
  if (dir.empty() || newest.empty() || !makeStateDir(dir)) return false;
  const HeldDir held = holdDirectory(dir);
  if (held.fd < 0) return false;
  return replaceWithLines(held, logName, compileTimesLines(readCompileTimes(dir), newest), 0600);
}
