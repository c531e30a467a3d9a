// Why a directory that could not be held cannot be read, for telling the user.
#pragma once
#include <string>

#include "platform/files/held_dir.h"

// The errno of opening the directory path leads to from dir (links followed as the kernel
// follows them); 0 when it opens after all, or leads to nothing that is a directory.
int whyNotReadable(const HeldDir& dir, const std::string& path);
