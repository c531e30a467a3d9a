// Inputs the benchmarks and the comparison probe generate: big maps and level directories.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

constexpr size_t bigMapSize = 256u << 20;

// Every benchmark's inputs sit under $BENCH_TMP, or else under a fresh directory of this run's
// own (removed at exit unless BAKEUI_BENCH_KEEP is set): two runs on one machine never share,
// or remove, each other's inputs.
inline const std::string& benchRoot() {
  static const std::string root = [] {
    const char* given = std::getenv("BENCH_TMP");
    if (given != nullptr && *given != '\0') return std::string(given);
    char pattern[] = "/tmp/bakeui-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("bench: mkdtemp");
      std::exit(1);
    }
    static std::string made = pattern;
    std::atexit([] {
      if (std::getenv("BAKEUI_BENCH_KEEP") == nullptr) std::filesystem::remove_all(made);
    });
    return made;
  }();
  return root;
}

// NAME's own scratch directory under the run's, made when first asked for; ends in "/".
inline std::string benchScratch(const std::string& name) {
  const std::string dir = benchRoot() + "/" + name + "/";
  std::filesystem::create_directories(dir);
  return dir;
}

inline void writeWhole(const std::string& path, const std::string& content) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(content.data(), 1, content.size(), file) != content.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Entities with brushes of six planes each; a few are goals with the old radius, as many
// teleporters with the same radius, and some goals already have the new one.
inline std::string realisticMapText(size_t size) {
  std::mt19937 random(1);
  std::string text;
  text.reserve(size + 4096);
  auto number = [&] { return std::to_string(int(random() % 4096) - 2048); };
  while (text.size() < size) {
    const unsigned kind = random() % 8;
    const char* const classes[] = {"info_player_deathmatch", "target_teleporter",
                                   "info_player_deathmatch"};
    text += "{\n\"classname\" \"" + std::string(kind < 3 ? classes[kind] : "func_wall") + "\"\n";
    if (kind < 2) text += "\"radius\" \"0.125\"\n";
    if (kind == 2) text += "\"radius\" \"0.1375\"\n";
    text += "\"origin\" \"" + number() + " " + number() + " " + number() + "\"\n";
    for (int brush = 0; brush < 4; ++brush) {
      text += "{\n";
      for (int plane = 0; plane < 6; ++plane) {
        text += "( " + number() + " " + number() + " 0 ) ( " + number() + " 0 " + number() +
                " ) ( 0 " + number() + " " + number() + " ) mtrl/turf 0 0 0 1 1\n";
      }
      text += "}\n";
    }
    text += "}\n";
  }
  return text;
}

// One line of the given size that begins with the attribute's key.
inline std::string oneLineMapText(size_t size) {
  std::string text = "\"radius\" \"";
  text += std::string(size, '7');
  text += "\"\n";
  return text;
}

inline void writeSmallFile(const std::string& path, const std::string& content, time_t modified) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const struct timespec times[2] = {{modified, 0}, {modified, 0}};
  if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size()) ||
      futimens(fd, times) != 0 || close(fd) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// A directory of small maps named hole000001.map on, as a busy author's: two in three compiled
// (a few of those outdated), the rest never compiled.
inline void makeLevelDir(const std::string& dir, int maps) {
  std::filesystem::create_directories(dir);
  const std::string map =
      "{\n\"classname\" \"worldspawn\"\n\"radius\" \"0.2\"\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) "
      "mtrl/turf 0 0 0 1 1\n}\n}\n{\n\"classname\" \"info_goal\"\n\"radius\" \"0.1375\"\n}\n";
  const time_t mapDate = std::time(nullptr) - 86400 * 30;
  for (int i = 1; i <= maps; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "hole%06d", i);
    const std::string base = dir + "/" + name;
    writeSmallFile(base + ".map", map, mapDate);
    if (i % 3 != 0) writeSmallFile(base + ".sol", "compiled\n", mapDate + (i % 7 == 0 ? -60 : 60));
  }
}
