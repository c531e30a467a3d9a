// Making directories private to this user and making one the working directory. Every failure
// leaves errno saying why, for the caller's message.
#pragma once
#include <string>

#include "platform/held_dir.h"

// Makes the directory at path with mode 0700; true when it is made or a name is there already.
bool makeDirectory(const std::string& path);
// The same for name in dir.
bool makeDirectoryIn(const HeldDir& dir, const std::string& name);
// The directory at path opened as the kernel resolves it, every link followed: for a path the
// user chose.
HeldDir openDirectory(const std::string& path);

enum class Entering { Entered, CannotOpen, IsLink, CannotEnter };
// Makes the directory name in dir the working directory; a link at that name is not followed.
Entering enterDirectoryIn(const HeldDir& dir, const std::string& name);
// Makes the directory at path the working directory, links followed.
bool enterDirectory(const std::string& path);
