// The keys of the NOTICE screen of an unconfigured run.
#pragma once
#include "platform/screen/keyboard.h"

// Redraw: any other key, after which the notice is shown again.
enum class NoticeAction { Redraw, SetUp, Leave };

NoticeAction noticeActionOf(const Key& key);
