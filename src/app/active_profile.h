// The profile in use: the compile steps, -j and the play and edit commands it gives, and its
// line on the browser page.
#pragma once
#include <string>

#include "app/compile/compile_plan.h"
#include "app/start/profiles.h"

struct App;

// Its options and deploy directory, as the compile runner takes them.
CompileSteps stepsOf(const Profile* profile);
// -j given on the command line wins (commandLineJobs not 0), then the profile's, then 1.
unsigned jobsOf(const Profile* profile, unsigned commandLineJobs);
// The active profile's steps and jobs put on the app's batch.
void useActiveProfile(App& app);
// "Profile 1 of 2: debug  options --debug  jobs 4  deploy ../data/mine", within width; empty
// without profiles.ini.
std::string profileLine(const Profiles& profiles, unsigned jobs, size_t width);
// F10: the next profile, and row 37 says which.
void switchProfile(App& app);
