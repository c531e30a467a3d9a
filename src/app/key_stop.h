// The keys that stop a long job under way, read by the app for the job that looks.
#pragma once
#include <vector>

#include "app/key_list.h"
#include "app/stop_request.h"

// Takes the oldest pending stop key out of the queue; None when no stop key is pending. Every
// other key waits in the queue for the browser.
StopRequest takeStopKey(StopWhile doing);
// The stop keys as the F1 page lists them, under their heading.
std::vector<KeyListLine> stopKeyLines();
