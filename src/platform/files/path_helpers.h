// The four path helpers used from start-up on; failures are results, never messages.
#pragma once
#include <string>

bool fileExists(const std::string& path);  // opens for reading, not a directory, never blocks
void deleteFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);  // never replaces a file
bool changeDir(const std::string& path);

// A path the system calls can take as it is: a NUL byte would silently cut it short.
bool usablePath(const std::string& path);
// The working directory's absolute path; empty when it cannot be told.
std::string workingDirectory();
