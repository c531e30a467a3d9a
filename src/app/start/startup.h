#pragma once

#include "app/app_state.h"

// Both fields of the start directory's bakeUI.ini; a missing file or an empty field gives the
// default.
Settings readSettings();

// Settings, compiler test, working directory, filter, title, screen, pages; with the compiler
// found, the level directory is listed while the screen opens. False only when no window could
// be opened at all; then nothing it started is left running.
bool startUp();
