#include "app/goal_radius_question.h"

#include "app/screen_keys.h"
#include "browser/screen_layout.h"
#include "mapfile/goal_radius.h"
#include "platform/files/path_parts.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "text/wrap_text.h"

static const ScreenKey<GoalAnswer> goalQuestionKeys[] = {
    {[](const Key& k) { return k == "y"; },
     GoalAnswer::Yes,
     {"y, a, n", "Upgrade this map, this and the rest of the batch, or none"}},
    {[](const Key& k) { return k == "a"; }, GoalAnswer::All, {}},
    {[](const Key& k) { return k == "n"; }, GoalAnswer::No, {}},
};

GoalAnswer goalAnswerOf(const Key& key) {
  return actionOfKey(goalQuestionKeys, key, GoalAnswer::None);
}

std::vector<KeyListLine> goalQuestionKeyLines() {
  return keyLinesOf("Goal radius question", goalQuestionKeys);
}

// Blank, white on black, whatever the page showed there or the row before was drawn in.
static void blankQuestionRows() {
  setColor(colorWhite, colorBlack, keepNone);
  for (const int row : {questionRow, promptRow}) {
    locate(row, 1);
    printGlyphs(std::string(textColumns, ' '));
  }
}

// The question over the command line; true for yes, with "a" meaning yes to every later map.
// Only a key pressed once it is on the page answers it: one typed ahead stays queued for the
// browser.
static bool askToUpgrade(const std::string& mapPath, bool& upgradeAll) {
  blankQuestionRows();
  locate(questionRow, 1);
  printTextAsGlyphs(wrapText("Old Tiltgreen goal radii detected for " + mapPath +
                                 ". Update 0.125 to 0.1375? (Y/N/All)",
                             textColumns),
                    false);
  copyPage();
  const uint64_t shown = keyQueueMark();
  GoalAnswer answer = GoalAnswer::None;
  while (answer == GoalAnswer::None) answer = goalAnswerOf(waitForKeyQueuedAfter(shown));
  blankQuestionRows();  // answered: the compile's progress follows on a page without it
  copyPage();
  if (answer == GoalAnswer::All) upgradeAll = true;
  return answer != GoalAnswer::No;
}

UpgradeResult upgradeGoalRadii(const std::string& mapPath, bool& upgradeAll) {
  return upgradeGoalRadii(holdDirectory(directoryOf(mapPath)), mapPath, lastName(mapPath),
                          upgradeAll);
}

UpgradeResult upgradeGoalRadii(const HeldDir& dir, const std::string& mapPath,
                               const std::string& mapName, bool& upgradeAll,
                               const std::function<bool()>& stopWanted) {
  const std::optional<bool> old = hasOldGoalRadiusUnlessStopped(dir, mapName, stopWanted);
  if (!old) return UpgradeResult::Stopped;
  if (!*old) return UpgradeResult::NotNeeded;
  if (!upgradeAll) {
    // Asked only when a yes can be carried out.
    if (const std::optional<UpgradeResult> obstacle = whyNotUpgradable(dir, mapName)) {
      return *obstacle;
    }
    if (!askToUpgrade(mapPath, upgradeAll)) return UpgradeResult::Declined;
  }
  return rewriteGoalRadii(dir, mapName);
}
