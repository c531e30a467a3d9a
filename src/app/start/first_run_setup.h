#pragma once
#include <string>

#include "platform/screen/keyboard.h"

struct App;

// The NOTICE screen of an unconfigured run; returns true when the program ends.
bool noticePass(App& app);
// The NOTICE screen's keys; Redraw: any other key, after which the notice is shown again.
enum class NoticeAction { Redraw, SetUp, Leave };
NoticeAction noticeActionOf(const Key& key);
void runSetUp(App& app);

// The first field of a typed answer; "~" or a leading "~/" outside quotes stands for home, as a
// shell takes it (a null or empty home leaves it as typed).
std::string homeExpanded(const std::string& line, const char* home);
