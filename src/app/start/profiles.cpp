#include "app/start/profiles.h"

#include <ini.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/start/command_line.h"
#include "app/start/settings_file.h"
#include "platform/files/user_home.h"

// inih takes a line of at most this many bytes with its line end; a longer one would be cut in
// two, so it is left out whole instead.
static constexpr size_t longestIniLine = INI_MAX_LINE - 2;

// What the reader handed inih so far, and what went wrong, by line.
struct ProfilesRead {
  TextFile& file;
  Profiles& profiles;
  size_t line = 0;         // the line inih is parsing now
  size_t problemLine = 0;  // of the problem told; 0: none yet
  bool stopped = false;    // a line without bound: the rest is not read
  bool continued = false;  // the line starts with a blank: inih takes it for the key above\'s
};

static void noteProblem(ProfilesRead& read, size_t line, const std::string& what) {
  if (read.problemLine != 0 && read.problemLine <= line) return;
  read.problemLine = line;
  read.profiles.problem =
      std::string(profilesFileName) + " line " + std::to_string(line) + ": " + what;
}

static bool holdsBinary(const std::string& line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte == 0 || byte == 127 || (byte < 32 && byte != '\t');
  });
}

static bool sectionLine(const std::string& line, std::string& name) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line[start] != '[') return false;
  const size_t end = line.find(']', start);
  if (end == std::string::npos) return false;
  name = line.substr(start + 1, end - start - 1);
  const size_t first = name.find_first_not_of(" \t"), last = name.find_last_not_of(" \t");
  name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
  return true;
}

// The line inih parses next; one that cannot be taken is handed over empty, so that the lines
// keep their numbers. A section starts its profile here, so that one without keys counts too.
static std::string nextLine(ProfilesRead& read) {
  std::string line;
  ++read.line;
  if (!readLineUpTo(read.file, longestSettingsLine, line)) {
    noteProblem(read, read.line, "longer than 64 KB; the lines after it are not read");
    read.stopped = true;
    return "";
  }
  if (holdsBinary(line)) {
    noteProblem(read, read.line, "holds bytes that are not text; left out");
    return "";
  }
  if (line.size() > longestIniLine) {
    noteProblem(read, read.line,
                "longer than " + std::to_string(longestIniLine) + " bytes; left out");
    return "";
  }
  read.continued = !line.empty() && (line[0] == ' ' || line[0] == '\t');
  std::string name;
  if (sectionLine(line, name)) {
    read.profiles.list.emplace_back();
    read.profiles.list.back().name = name;
  }
  return line;
}

static char* readIniLine(char* into, int room, void* stream) {
  ProfilesRead& read = *static_cast<ProfilesRead*>(stream);
  if (read.stopped || atEnd(read.file)) return nullptr;
  const std::string line = nextLine(read) + "\n";
  const size_t size = std::min(line.size(), size_t(room - 1));
  std::memcpy(into, line.data(), size);
  into[size] = '\0';
  return into;
}

// "cores", or a whole number from 1 to the most -j takes.
static bool readJobs(const std::string& value, Profile& profile) {
  if (value == "cores") {
    profile.jobs = unsigned(usableCores());
    profile.jobsCores = true;
    return true;
  }
  if (value.empty() || value.size() > 3 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int jobs = std::atoi(value.c_str());
  if (jobs < 1 || jobs > maxJobs) return false;
  profile.jobs = unsigned(jobs);
  return true;
}

static std::string* textKey(Profile& profile, const std::string& key) {
  if (key == "options") return &profile.options;
  if (key == "deploy") return &profile.deploy;
  if (key == "play") return &profile.play;
  if (key == "edit") return &profile.edit;
  return nullptr;
}

// A continuation line goes on the value above it, after a blank; a key given again replaces it.
static bool takeKey(Profile& profile, const std::string& key, const std::string& value,
                    bool continued) {
  std::string* text = textKey(profile, key);
  if (text == nullptr) return false;
  *text = continued && !text->empty() ? *text + " " + value : value;
  return true;
}

static int takeIniValue(void* user, const char* section, const char* name, const char* value) {
  ProfilesRead& read = *static_cast<ProfilesRead*>(user);
  const std::string key = name;
  if (section[0] == '\0' || read.profiles.list.empty()) {
    noteProblem(read, read.line, "\"" + key + "\" stands before any [profile] section; left out");
  } else if (key == "jobs") {
    if (readJobs(value, read.profiles.list.back())) return 1;
    noteProblem(read, read.line,
                "jobs \"" + std::string(value) + "\" is no number from 1 to 256 nor cores");
  } else if (takeKey(read.profiles.list.back(), key, value, read.continued)) {
    return 1;
  } else {
    noteProblem(read, read.line,
                "unknown key \"" + key + "\" (options, jobs, deploy, play or edit); left out");
  }
  return 1;  // told already: inih need not count it as its own error
}

Profiles readProfiles(int startDirFd) {
  Profiles profiles;
  std::string refusal;
  TextFile file = openSettingsFile(startDirFd, profilesFileName, refusal);
  profiles.problem = refusal;
  if (file.fd < 0) return profiles;
  ProfilesRead read{file, profiles};
  const int syntax = ini_parse_stream(readIniLine, &read, takeIniValue, &read);
  if (syntax > 0) {
    noteProblem(read, size_t(syntax), "neither [profile], key = value nor a comment; left out");
  }
  closeFile(file);
  return profiles;
}

bool chooseProfile(Profiles& profiles, const std::string& name) {
  for (size_t i = 0; i < profiles.list.size(); ++i) {
    if (profiles.list[i].name != name) continue;
    profiles.active = i;
    return true;
  }
  return false;
}

const Profile* activeProfile(const Profiles& profiles) {
  return profiles.active < profiles.list.size() ? &profiles.list[profiles.active] : nullptr;
}

void nextProfile(Profiles& profiles) {
  if (!profiles.list.empty()) profiles.active = (profiles.active + 1) % profiles.list.size();
}

std::string deployPath(const std::string& deploy) {
  if (!deploy.starts_with("~/") && deploy != "~") return deploy;
  const char* home = std::getenv("HOME");
  const std::string base = home && home[0] == '/' ? home : homeInPasswordDatabase();
  return base + deploy.substr(1);
}
