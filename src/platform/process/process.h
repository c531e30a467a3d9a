// Starting a program and waiting for it: no shell, no search path, shared standard streams.
#pragma once
#include <string>
#include <vector>

// Runs program (a path, taken from the working directory when relative) with the given
// arguments (argv[1] on); returns its exit status, or -1 when it could not be started.
int runAndWait(const std::string& program, const std::vector<std::string>& arguments);
