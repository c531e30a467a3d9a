// A compiled level copied on into a deploy directory, as bakeUI writes any file: a temporary
// file renamed into place, never through a link, nothing half-written.
#pragma once
#include <string>

#include "platform/files/held_dir.h"

struct DeployResult {
  std::string path;     // where the copy is: deployDir + "/" + name
  std::string failure;  // why it is not there; empty when it is
};

// The file name in dir copied to deployDir under its own name; a missing deploy directory (and
// what is missing above it) is made.
DeployResult deployCopy(const HeldDir& dir, const std::string& name, const std::string& deployDir);
