#include "platform/screen/first_page_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/screen/text_screen.h"

FirstPageReport firstPageReportAsked() {
  const char* asked = std::getenv("BAKEUI_REPORT_FIRST_PAGE");
  return asked && std::strcmp(asked, "1") == 0 ? FirstPageReport::awaited : FirstPageReport::off;
}

void notePageTaken(FirstPageReport& report, const std::vector<uint32_t>& pixels) {
  if (report != FirstPageReport::awaited) return;
  if (std::any_of(pixels.begin(), pixels.end(), [](uint32_t pixel) { return pixel != colorBlack; }))
    report = FirstPageReport::due;
}

void reportFirstPageShown(FirstPageReport& report) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "bakeUI: first page shown at %lld.%06ld\n",
               static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
  report = FirstPageReport::done;
}
