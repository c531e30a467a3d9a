#pragma once

#include "app/app_state.h"

// Settings, compiler test, working directory, filter, title, screen, pages; with the compiler
// found, the level directory is listed while the screen opens. False only when no window could
// be opened at all; then nothing it started is left running.
bool startUp(App& app);
