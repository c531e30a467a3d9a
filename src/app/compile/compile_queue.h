// The compiles under way, in list order: serviced together, waited for together, and settled
// each as it ends.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

#include "app/compile/compile_record.h"
#include "platform/files/file_stamp.h"
#include "platform/files/held_dir.h"

// A compile under way, with what its compiled file was before it.
struct StartedCompile {
  CompileRecord record;
  HeldDir dir;  // the map's, as the page showed it
  std::string mapName;
  FileStamp before;
  FileStamp beforeTarget;  // the same through a link: the file the compiler writes
  bool ended = false;
};

using CompilesUnderWay = std::deque<StartedCompile>;

// Those whose compiler has not ended yet.
size_t stillRunning(const CompilesUnderWay& underWay);
// Copies on what each running compiler wrote and notes those that have ended.
void serviceUnderWay(CompilesUnderWay& underWay);
// Until one of the running compilers writes or ends, or waitMs have passed.
void waitForUnderWay(CompilesUnderWay& underWay, int waitMs);
void stopUnderWay(CompilesUnderWay& underWay);
// Its run has ended: its warnings counted, and a failed one's compiled file kept outdated.
void settleCompile(StartedCompile& started);
