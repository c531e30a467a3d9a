// The compile's progress on row 37 of the page the user sees, as the window's listener of a
// compile runner draws it.
#pragma once
#include <cstddef>
#include <string>

#include "app/compile/compile_listener.h"
#include "app/compile/compile_record.h"

// "Compiling 3 of 12: levels/foo.map  2.4 s  " and the compiler's latest line, within width.
std::string progressLine(const CompileSession& session, const CompileRecord& running, size_t width);
// "Compiling 3 at once, 5 of 12 done: levels/foo.map  2.4 s  " and its latest line.
std::string parallelProgressLine(const RunnerProgress& progress, size_t width);
// "Looking for outdated levels: 120,000 looked at, 12 to compile" while a plan is made.
std::string planningLine(size_t looked, size_t planned, size_t width);
// Row 37 of the page the user sees, in yellow, whatever the pass is drawing on the other page
// meanwhile.
void showProgressLine(const std::string& line);

// The window's listener while compiles run outside a page being drawn: the progress line only.
struct WindowProgress : CompileListener {
  const CompileSession& session;
  explicit WindowProgress(const CompileSession& compiles) : session(compiles) {}
  void progress(const RunnerProgress& progress) override;
  void planning(size_t looked, size_t planned) override;
};
