// Opt-in for bench/compare: BAKEUI_REPORT_FIRST_PAGE=1 makes a window print, on stderr, the
// wall-clock time at which the first page with anything drawn on it reached the display.
// Window thread only.
#pragma once
#include <cstdint>
#include <vector>

enum class FirstPageReport { off, awaited, due, done };

FirstPageReport firstPageReportAsked();  // by the environment
// A page was taken: the report is due once one has anything on it.
void notePageTaken(FirstPageReport& report, const std::vector<uint32_t>& pixels);
// Prints the line, once; call after the page went to the display (and the display has it).
void reportFirstPageShown(FirstPageReport& report);
