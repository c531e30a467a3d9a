// Files another user may have planted: trusted, as a version control tool trusts a repository,
// only when the user or root owns them, in a directory that no other user may write to or that
// is sticky (where no one else may replace them).
#pragma once
#include <cstdint>
#include <string>

#include "platform/files/file_status.h"

// Why the file in that directory is not to be trusted by user, as the end of a sentence that
// starts with the file's name ("belongs to user 65534, not to you"); empty when it may be.
std::string distrustOf(const FileStatus& dir, const FileStatus& file, uint32_t user);

// A descriptor open for reading on name in the directory open as dirFd, or -1: missing, not a
// regular file, or not trusted, which refusal then says why (as distrustOf). Both judged on
// their descriptors, never again by path.
int openTrustedAt(int dirFd, const std::string& name, std::string& refusal);
