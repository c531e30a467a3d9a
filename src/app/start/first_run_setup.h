#pragma once
#include <string>

struct App;

// The NOTICE screen of an unconfigured run; returns true when the program ends.
bool noticePass(App& app);
void runSetUp(App& app);

// The first field of a typed answer; "~" or a leading "~/" outside quotes stands for home, as a
// shell takes it (a null or empty home leaves it as typed).
std::string homeExpanded(const std::string& line, const char* home);
