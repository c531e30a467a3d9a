/*
 * Answers the goal radius question from one table that also supplies its F1 lines; "a" and "n"
 * have no lines of their own because the first entry describes all three keys.
 */
#include "app/goal_question_keys.h"

#include "app/screen_keys.h"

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
