// The keys of the problem list (F5 after a batch with problems).
#pragma once
#include <vector>

#include "app/compile/problem_list_view.h"
#include "app/key_list.h"
#include "platform/screen/keyboard.h"

enum class ProblemAction { Stay, Open, Edit, Leave, Close };

ProblemAction problemListKey(ProblemListView& view, const Key& key);
// The list's keys as the F1 page lists them, under their heading.
std::vector<KeyListLine> problemListKeyLines();
