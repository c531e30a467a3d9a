// Delete: the attribute caches of the maps in the directory the page shows are removed, one by
// one as the directory is read, with progress on the bottom row and Ctrl+C to stop.
#pragma once
#include <string>

#include "app/stop_request.h"
#include "platform/files/held_dir.h"

// True when the window's close button asked to leave meanwhile.
// shownDir: the directory the page showed, when one was shown. told: after Ctrl+C stopped it,
// how far it went, for the bottom row. stop: the user's say, looked at now and then.
bool resetAttributeCache(const std::string& filter, const HeldDir& shownDir, std::string& told,
                         StopCheck stop);
