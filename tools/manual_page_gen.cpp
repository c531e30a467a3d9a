// Build-time generator: the manual page with its KEYS section made from the key table the F1
// page is drawn from. Usage: manual_page_gen page.1.in page.1, where page.1.in holds the line
// '.\" generated: KEYS' in the section's place.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/command_loop.h"
#include "app/key_list.h"
#include "app/key_text.h"

static const char* const keysMarker = ".\\\" generated: KEYS";

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: manual_page_gen page.1.in page.1\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ostringstream page;
  std::string line;
  bool replaced = false;
  while (std::getline(in, line)) {
    if (line == keysMarker) {
      page << keyListManualSection(keyListLines());
      replaced = true;
    } else {
      page << line << '\n';
    }
  }
  if (!in.eof() || !replaced) {
    std::cerr << "manual_page_gen: " << argv[1] << ": no line '" << keysMarker << "'\n";
    return 1;
  }
  // Written under a temporary name and renamed, so a failed build leaves no half page.
  const std::string partial = std::string(argv[2]) + ".part";
  std::ofstream out(partial, std::ios::binary | std::ios::trunc);
  out << page.str();
  out.close();
  if (!out || std::rename(partial.c_str(), argv[2]) != 0) {
    std::cerr << "manual_page_gen: cannot write " << argv[2] << "\n";
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
