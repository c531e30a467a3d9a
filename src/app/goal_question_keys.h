// The keys of the goal radius question.
#pragma once
#include <vector>

#include "app/key_list.h"
#include "platform/screen/keyboard.h"

enum class GoalAnswer { None, Yes, All, No };

// None for a key that answers nothing: the question waits for another.
GoalAnswer goalAnswerOf(const Key& key);
// The question's keys as the F1 page lists them, under their heading.
std::vector<KeyListLine> goalQuestionKeyLines();
