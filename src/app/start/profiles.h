// profiles.ini beside bakeUI.ini: the compile, deploy, play and edit steps an author sets once,
// one INI section a profile, in the order they are written.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

inline constexpr const char* profilesFileName = "profiles.ini";

struct Profile {
  std::string name;
  std::string options;     // words after "data" on the compiler's command line, as written
  unsigned jobs = 0;       // compiles at once; 0: not set
  bool jobsCores = false;  // jobs was "cores"
  std::string deploy;      // the directory compiled files are copied to; empty: none
  std::string play;        // the game's command, {} the level it plays; empty: play.ini's
  std::string edit;        // the editor's command, {} the map's absolute path; empty: none
};

struct Profiles {
  std::vector<Profile> list;
  size_t active = 0;    // the one compiles, F7 and F9 use
  std::string problem;  // the first thing that could not be read, for row 37; empty: none
};

// The file in the start directory open as startDirFd; none there gives no profile and no
// problem. Whatever cannot be read is left out and told in problem, never more.
Profiles readProfiles(int startDirFd);
// The profile of that name made active; false when there is none.
bool chooseProfile(Profiles& profiles, const std::string& name);
// The active profile, or none without profiles.ini.
const Profile* activeProfile(const Profiles& profiles);
// F10: the next profile, the first after the last.
void nextProfile(Profiles& profiles);
// The deploy directory as a path from the compiler directory: "~/" is the home directory.
std::string deployPath(const std::string& deploy);
