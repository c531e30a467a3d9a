// Delete: the attribute caches of the maps in the directory the page shows are removed, one by
// one as the directory is read, with progress on the bottom row and Ctrl+C to stop.
#pragma once

// True when the window's close button asked to leave meanwhile.
bool resetAttributeCache();
