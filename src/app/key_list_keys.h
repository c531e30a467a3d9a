// The keys of the F1 page: any key goes back, the close button leaves the program.
#pragma once
#include "platform/screen/keyboard.h"

enum class KeyListAction { Back, Leave };

KeyListAction keyListActionOf(const Key& key);
