// The state every pass of the command loop shares, owned by the program's start and handed to
// each command: each part of the program reads and writes only the fields it owns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/compile/batch.h"
#include "app/compile/watching.h"
#include "app/start/profiles.h"
#include "app/play_level.h"
#include "app/start/settings.h"
#include "browser/level_scan.h"
#include "platform/files/held_dir.h"
#include "platform/listing/share_probe.h"

struct App {
  Settings settings;
  std::shared_ptr<const HeldDir> startDir;  // held from start-up on: play.ini is read there
  bool compilerFound = false;
  std::vector<std::string> refusedSettings;  // settings files not read at start, and why
  Profiles profiles;             // profiles.ini's, read at start; F10 makes the next one active
  std::string profileAsked;      // --profile: the one active at start; empty: the first
  unsigned commandLineJobs = 0;  // -j, which wins over a profile's jobs; 0: not given
  std::string filter;
  std::string attribute;  // empty: none is scanned
  uint32_t selectedIndex = 1;
  uint32_t previousCount = 0;
  BrowserResult shown;    // what the last pass showed: commands act on it
  Batch batch;            // the compiles of the command under way, or of the last one
  PlayOutcome played;     // F7's line for the bottom row, until the next key
  Watching watching;      // F6
  BrowserMemory memory;   // what the browser keeps between passes
  ShareProbe shareProbe;  // looks first at a share, where its server may hang
};
