// Stand-in for the game's map compiler, for tests: bake.exe <map path> <data dir> [--debug]
// [--csv].
// Writes the map's name less a lower-case ".map" (the only ending it strips) + ".sol" beside it
// when the map's braces balance. Knobs for tests:
// BAKE_STANDIN_LOG, BAKE_STANDIN_SLEEP_MS, BAKE_STANDIN_WAIT_FILE, BAKE_STANDIN_MODE,
// BAKE_STANDIN_PID_FILE (the pids of the stand-in and of any child it leaves, one a line),
// BAKE_STANDIN_FLOOD_BYTES, BAKE_STANDIN_BURN_MS (that much CPU time spent before the compile;
// with BAKE_STANDIN_BURN_UNEVEN=1, 1 to 4 times as much by the map name's last digit),
// BAKE_STANDIN_BURN_FROM_MAP=1 (the CPU time a map's first line asks for, "// burn <ms>", as
// the benchmark's corpus gives each level the time its real compile took),
// BAKE_STANDIN_READ_MARK (made once the map is read; the compiled file is written when a test
// has removed it again). Modes: crash (a signal), fail (exit 3), spew (5 MB), hang, stubborn
// (hangs through SIGTERM too), orphan (leaves a child holding the output), family (leaves that
// child and hangs), escape (leaves a child in a session of its own, then hangs), both (both
// streams, then exit 3), halfcrash (half a compiled file written in place, then a signal),
// flood (BAKE_STANDIN_FLOOD_BYTES of messages, then the compile), touch (the compile, then the
// map's modification time set to now, as some compilers do), nowrite (the messages of a
// compile, no compiled file, exit 0, as the game's compiler does when it cannot write one),
// careless (the compiled file written in place, BAKE_STANDIN_SOL_BYTES long, failed writes
// ignored and exit 0, as the game's compiler does on a full disk). A map that names
// "mtrl/missing_" compiles with a warning line.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

static std::string baseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One line per run, each argument in [ ] so that blanks inside one stay visible.
static void logArguments(int argc, char** argv) {
  const char* logPath = getenv("BAKE_STANDIN_LOG");
  if (logPath == nullptr || *logPath == '\0') return;
  std::string line = "[" + baseNameOf(argv[0]) + "]";
  for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
  line += "\n";
  if (FILE* log = fopen(logPath, "a")) {
    fwrite(line.data(), 1, line.size(), log);
    fclose(log);
  }
}

static void sleepIfAsked() {
  const char* ms = getenv("BAKE_STANDIN_SLEEP_MS");
  if (ms != nullptr && atol(ms) > 0) usleep(static_cast<useconds_t>(atol(ms)) * 1000);
}

static void burnCpu(long budgetNs) {
  timespec start{}, now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  volatile unsigned long spin = 0;
  do {
    for (int i = 0; i < 10000; ++i) spin = spin + i;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  } while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < budgetNs);
}

// Spends CPU time, not wall-clock time, as a real compiler does: compiles side by side then
// compete for the cores.
static void burnIfAsked(const std::string& map) {
  const char* ms = getenv("BAKE_STANDIN_BURN_MS");
  if (ms == nullptr || atol(ms) <= 0) return;
  long budgetNs = atol(ms) * 1000000L;
  const char* uneven = getenv("BAKE_STANDIN_BURN_UNEVEN");
  const size_t digit = map.find_last_of("0123456789");
  if (uneven != nullptr && strcmp(uneven, "1") == 0 && digit != std::string::npos)
    budgetNs *= 1 + (map[digit] - '0') % 4;
  burnCpu(budgetNs);
}

// The map's own "// burn <ms>" first line, as CPU time: a level of the benchmark's corpus.
static void burnAsTheMapSays(const std::string& map) {
  const char* asked = getenv("BAKE_STANDIN_BURN_FROM_MAP");
  if (asked == nullptr || strcmp(asked, "1") != 0) return;
  FILE* in = fopen(map.c_str(), "rb");
  if (in == nullptr) return;
  long ms = 0;
  const bool given = fscanf(in, "// burn %ld", &ms) == 1;
  fclose(in);
  if (given && ms > 0) burnCpu(ms * 1000000L);
}

// Holds the run until a test has done what it must do while the compiler runs.
static void waitIfAsked() {
  const char* path = getenv("BAKE_STANDIN_WAIT_FILE");
  if (path == nullptr || *path == '\0') return;
  for (int i = 0; i < 12000 && access(path, F_OK) != 0; ++i) usleep(10000);  // 2 minutes at most
}

// Tells a test that the map's text is read, then holds the run while the test saves the map.
static void markReadIfAsked() {
  const char* path = getenv("BAKE_STANDIN_READ_MARK");
  if (path == nullptr || *path == '\0') return;
  if (FILE* mark = fopen(path, "w")) fclose(mark);
  for (int i = 0; i < 12000 && access(path, F_OK) == 0; ++i) usleep(10000);  // 2 minutes at most
}

// Unbuffered stderr would otherwise overtake stdout: both go out in the order written.
static void bothStreams(const std::string& map) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  printf("bake.exe: compiling %s\n", map.c_str());
  fprintf(stderr, "bake.exe: error: unknown material \"mtrl/missing_stone\" in %s\n", map.c_str());
  printf("bake.exe: 1 error, giving up\n");
  fprintf(stderr, "bake.exe: warning: nothing written\n");
}

// The target written in place, cut off half-way, as a compiler that dies mid-write leaves it.
static void writeHalfAndCrash(const std::string& target) {
  if (FILE* out = fopen(target.c_str(), "wb")) {
    fputs("SOL stand-in\nmap (cut off", out);
    fclose(out);
  }
  signal(SIGSEGV, SIG_DFL);
  raise(SIGSEGV);
}

// Messages of the kind a compiler prints per brush, formatted one by one, up to the byte count.
static void flood(long long bytes) {
  static char buffer[1 << 16];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  char line[128];
  for (long long written = 0, n = 0; written < bytes; ++n) {
    int length =
        snprintf(line, sizeof line, "bake.exe: brush %lld: 6 planes, 12 edges, 8 verts\n", n);
    if (written + length > bytes) length = int(bytes - written);
    fwrite(line, 1, size_t(length), stdout);
    written += length;
  }
  fflush(stdout);
}

static void spew() {
  std::string block(1023, 'x');
  block += '\n';
  for (int i = 0; i < 5 * 1024; ++i) fwrite(block.data(), 1, block.size(), stdout);
}

static void notePid(pid_t pid) {
  const char* path = getenv("BAKE_STANDIN_PID_FILE");
  if (path == nullptr || *path == '\0') return;
  if (FILE* file = fopen(path, "a")) {
    fprintf(file, "%d\n", int(pid));
    fclose(file);
  }
}

// Runs until a signal ends it; "stubborn" outlives SIGTERM too.
[[noreturn]] static void hang(bool stubborn) {
  if (stubborn) signal(SIGTERM, SIG_IGN);
  notePid(getpid());
  for (;;) pause();
}

// A child of its own that keeps the standard streams open long after the stand-in has ended.
static void leaveChildHoldingOutput() {
  const pid_t child = fork();
  if (child == 0) {
    sleep(120);
    _exit(0);
  }
  notePid(child);
}

// A child that leaves the stand-in's group and session, as a daemon would.
static void leaveChildInOwnSession() {
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    sleep(120);
    _exit(0);
  }
  notePid(child);
}

struct MapShape {
  bool readable = false;
  bool balanced = false;
  long entities = 0;             // blocks at depth 1
  long brushes = 0;              // blocks at depth 2
  bool unknownMaterial = false;  // names "mtrl/missing_" (within one read), as a test's warning
};

// Streams the map counting its braces; braces inside a quoted text on one line do not count.
static MapShape readShape(const char* path) {
  MapShape shape;
  FILE* map = fopen(path, "rb");
  if (map == nullptr) return shape;
  char buffer[65536];
  long depth = 0;
  bool quoted = false, underflow = false;
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, map)) > 0) {
    if (std::string_view(buffer, got).find("mtrl/missing_") != std::string_view::npos) {
      shape.unknownMaterial = true;
    }
    for (size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '"') quoted = !quoted;
      if (c == '\n') quoted = false;
      if (quoted) continue;
      if (c == '{') {
        ++depth;
        if (depth == 1) ++shape.entities;
        if (depth == 2) ++shape.brushes;
      } else if (c == '}' && --depth < 0) {
        underflow = true;
      }
    }
  }
  shape.readable = !ferror(map);
  fclose(map);
  shape.balanced = !underflow && depth == 0;
  return shape;
}

// Written under a temporary name and renamed, so a reader never sees half a file.
static bool writeCompiled(const std::string& target, const std::string& map,
                          const MapShape& shape) {
  // A short name beside the target: the target's own name may already be as long as names go.
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string temporary = dir + ".bake-" + std::to_string(getpid()) + ".tmp";
  FILE* out = fopen(temporary.c_str(), "wb");
  if (out == nullptr) return false;
  fprintf(out, "SOL stand-in\nmap %s\nentities %ld\nbrushes %ld\n", map.c_str(), shape.entities,
          shape.brushes);
  const bool written = fflush(out) == 0;
  if (fclose(out) != 0 || !written || rename(temporary.c_str(), target.c_str()) != 0) {
    remove(temporary.c_str());
    return false;
  }
  return true;
}

// In place and never checked: on a full disk what fits is kept and the rest is lost in silence.
static void writeCarelessly(const std::string& target) {
  const char* bytes = getenv("BAKE_STANDIN_SOL_BYTES");
  const std::string body(bytes == nullptr ? 64 : size_t(atoll(bytes)), 's');
  if (FILE* out = fopen(target.c_str(), "wb")) {
    fwrite(body.data(), 1, body.size(), out);
    fclose(out);
  }
}

// After the data directory the game's compiler takes --debug and --csv, nothing else.
static bool knownOptions(int argc, char** argv) {
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--debug") != 0 && strcmp(argv[i], "--csv") != 0) return false;
  }
  return true;
}

int main(int argc, char** argv) {
  logArguments(argc, argv);
  if (argc < 3 || !knownOptions(argc, argv)) {
    fprintf(stderr, "usage: bake.exe <map path> <data dir> [--debug] [--csv]\n");
    return 2;
  }
  sleepIfAsked();
  burnIfAsked(argv[1]);
  burnAsTheMapSays(argv[1]);
  waitIfAsked();
  const char* mode = getenv("BAKE_STANDIN_MODE");
  const std::string modeName = mode == nullptr ? "" : mode;
  if (modeName == "crash") {
    signal(SIGSEGV, SIG_DFL);  // no sanitizer handler may turn the crash into an exit
    raise(SIGSEGV);
  }
  if (modeName == "fail") return 3;
  if (modeName == "hang" || modeName == "stubborn") hang(modeName == "stubborn");
  if (modeName == "orphan" || modeName == "family") leaveChildHoldingOutput();
  if (modeName == "escape") {
    leaveChildInOwnSession();
    hang(false);
  }
  if (modeName == "family") {
    printf("bake.exe: loading %s\n", argv[2]);
    fflush(stdout);
    hang(false);
  }
  if (modeName == "spew") spew();

  const std::string map = argv[1];
  if (modeName == "both") {
    bothStreams(map);
    return 3;
  }
  if (modeName == "flood") {
    const char* bytes = getenv("BAKE_STANDIN_FLOOD_BYTES");
    flood(bytes == nullptr ? 0 : atoll(bytes));
  }

  printf("bake.exe: compiling %s with data %s\n", map.c_str(), argv[2]);
  const MapShape shape = readShape(map.c_str());
  markReadIfAsked();
  if (!shape.readable) {
    printf("bake.exe: cannot read %s\n", map.c_str());
    return 1;
  }
  if (!shape.balanced) {
    printf("bake.exe: braces do not balance in %s\n", map.c_str());
    return 1;
  }
  const bool hasMapEnding = map.size() >= 4 && map.compare(map.size() - 4, 4, ".map") == 0;
  const std::string target = (hasMapEnding ? map.substr(0, map.size() - 4) : map) + ".sol";
  printf("bake.exe: %ld entities, %ld brushes\n", shape.entities, shape.brushes);
  if (shape.unknownMaterial) printf("bake.exe: warning: unknown material in %s\n", map.c_str());
  if (modeName == "halfcrash") writeHalfAndCrash(target);
  if (modeName == "nowrite" || modeName == "careless") {
    if (modeName == "careless") writeCarelessly(target);
    printf("bake.exe: wrote %s\n", target.c_str());
    return 0;
  }
  if (!writeCompiled(target, map, shape)) {
    printf("bake.exe: cannot write %s\n", target.c_str());
    return 1;
  }
  printf("bake.exe: wrote %s\n", target.c_str());
  if (modeName == "touch") utimensat(AT_FDCWD, map.c_str(), nullptr, 0);
  return 0;
}
