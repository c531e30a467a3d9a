/*
 * Splits the active profile's edit command into words, starts it on the map and returns a coloured
 * line telling how that went.
 */
#include "app/edit_map.h"

#include <cstring>

#include "app/compile/compile_record.h"
#include "app/play_level.h"
#include "platform/process/detached_program.h"
#include "text/command_words.h"

ToldLine editMap(const Profiles& profiles, const std::string& mapPath) {
  const Profile* profile = activeProfile(profiles);
  const std::vector<std::string> words = commandWords(profile ? profile->edit : "");
  const size_t width = size_t(textColumns);
  // Past this check words[0] exists, which the failure message below relies on.
  if (words.empty()) {
    return {"No editor: give the profile an edit command in profiles.ini, {} the map", colorYellow};
  }
  // Zero means started; anything else is an errno value, spelled out by strerror.
  const int failure = startDetachedProgram(withPlaceholder(words, absolutePathOf(mapPath)));
  if (failure != 0) {
    beep();
    return {lineAboutPath("Cannot edit ", mapPath, ": " + words[0] + ": " + std::strerror(failure),
                          width),
            colorLightRed};
  }
  return {lineAboutPath("Editing ", mapPath, "", width), colorGreen};
}
