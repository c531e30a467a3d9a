// The F1 page's key list in the other places that list the keys: --help's plain text and the
// manual page's KEYS section. Both are made from the same lines, so none of them can drift.
#pragma once
#include <string>
#include <vector>

#include "app/key_list.h"

// Each heading with a colon, then each key line indented, its text in one column beside the
// widest keys, wrapped to width.
std::string keyListPlainText(const std::vector<KeyListLine>& lines, size_t width);

// The KEYS section in man(7) markup: a subsection per heading, a tagged paragraph per key line.
std::string keyListManualSection(const std::vector<KeyListLine>& lines);
