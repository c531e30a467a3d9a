// Before a map is compiled: the offer to replace its old goal radius lines.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/key_list.h"
#include "mapfile/goal_radius.h"
#include "platform/screen/keyboard.h"

enum class GoalAnswer { None, Yes, All, No };

// None for a key that answers nothing: the question waits for another.
GoalAnswer goalAnswerOf(const Key& key);
// The question's keys as the F1 page lists them, under their heading.
std::vector<KeyListLine> goalQuestionKeyLines();

// Asks over the command line unless upgradeAll, then rewrites the map keeping a backup; the
// answer "All" sets upgradeAll for the maps after it. Says what came of it.
UpgradeResult upgradeGoalRadii(const std::string& mapPath, bool& upgradeAll);
// The same for mapName in dir, held open; mapPath names it in the question. The look for an old
// line gives up once stopWanted says yes (asked between two reads): Stopped then.
UpgradeResult upgradeGoalRadii(const HeldDir& dir, const std::string& mapPath,
                               const std::string& mapName, bool& upgradeAll,
                               const std::function<bool()>& stopWanted = {});
