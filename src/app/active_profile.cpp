/*
 * Turns the active profile into what a compile needs: steps and a job count on the app's batch,
 * plus a status line cut to the page width. switchProfile advances the selection, runs
 * useActiveProfile to refresh the batch, then leaves its message in the compile session's outcome.
 * A null profile means none is active, and stepsOf and jobsOf accept it.
 */
#include "app/active_profile.h"

#include "app/app_state.h"
#include "app/compile/compile_record.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"
#include "text/command_words.h"

CompileSteps stepsOf(const Profile* profile) {
  if (profile == nullptr) return {};
  return CompileSteps{commandWords(profile->options), deployPath(profile->deploy)};
}

unsigned jobsOf(const Profile* profile, unsigned commandLineJobs) {
  if (commandLineJobs != 0) return commandLineJobs;
  return profile != nullptr && profile->jobs != 0 ? profile->jobs : 1;
}

void useActiveProfile(App& app) {
  const Profile* profile = activeProfile(app.profiles);
  // Assigned even for a null profile, so the steps then become empty, while the jobs below keep
  // their value.
  app.batch.steps = stepsOf(profile);
  if (profile != nullptr) app.batch.jobs = jobsOf(profile, app.commandLineJobs);  // else as -j
}

std::string profileLine(const Profiles& profiles, unsigned jobs, size_t width) {
  const Profile* profile = activeProfile(profiles);
  if (profile == nullptr) return "";
  const std::string before = "Profile " + std::to_string(profiles.active + 1) + " of " +
                             std::to_string(profiles.list.size()) + ": " + profile->name +
                             "  options " + (profile->options.empty() ? "none" : profile->options) +
                             "  jobs " + std::to_string(jobs) + "  deploy ";
  // Plain ASCII, so its byte count equals its cells. Below, the widths are compared before
  // subtracting because size_t would wrap on a narrow page; the directory gets at least 12 cells.
  const std::string after = "  <F10> Next";
  const std::string deploy = profile->deploy.empty() ? "none" : profile->deploy;
  // The deploy directory's end matters most; whatever is still too long is cut at the width.
  const size_t room =
      width > cellCount(before) + after.size() + 12 ? width - cellCount(before) - after.size() : 12;
  const std::string line = before + pathToFit(deploy, room) + after;
  return line.substr(0, bytesOfCells(line, width));
}

void switchProfile(App& app) {
  CompileSession& told = app.batch.compiles;
  if (app.profiles.list.empty()) {
    told.outcome = "No profiles: put them in profiles.ini beside bakeUI.ini (see the README)";
    told.outcomeColor = colorYellow;
    return;
  }
  // Must come first: useActiveProfile reads whichever profile is active now.
  nextProfile(app.profiles);
  useActiveProfile(app);
  told.outcome = "Profile " + activeProfile(app.profiles)->name + " is active";
  told.outcomeColor = colorGreen;
  // Cut by screen cells, not bytes, since a profile's name may be long.
  told.outcome = told.outcome.substr(0, bytesOfCells(told.outcome, textColumns));
}
