// How many processor cores this process may run on.
#pragma once

// The cores its affinity allows, else those online; below 1 when neither is known.
int coresAvailable();
