#pragma once

// The NOTICE screen of an unconfigured run; returns true when the program ends.
bool noticePass();
void runSetUp();
