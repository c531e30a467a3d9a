// The keys of the compiler output view (F5).
#pragma once
#include <vector>

#include "app/compile/output_view.h"
#include "app/key_list.h"
#include "platform/screen/keyboard.h"

ViewAction outputViewKey(OutputView& view, const CompileRecords& records, const Key& key);
// The view's keys as the F1 page lists them, under their heading.
std::vector<KeyListLine> outputViewKeyLines();
