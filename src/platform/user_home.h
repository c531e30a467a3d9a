// This user's home directory as the password database records it.
#pragma once
#include <string>

// Empty when the database has no entry for this user or its home is not an absolute path.
std::string homeInPasswordDatabase();
