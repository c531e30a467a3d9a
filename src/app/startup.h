#pragma once

// Title, screen, settings, compiler test, working directory, filter, pages.
// False only when no window could be opened at all.
bool startUp();
