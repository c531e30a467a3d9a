// The AVX2 scanner of lines beginning with a key: the same counts as scanPortable, fenced off
// here; avx2Available says whether this machine may run it.
#pragma once
#include <cstddef>
#include <string_view>

#include "mapfile/avx2_support.h"

// scanPortable's count, the bulk of a large block screened 128 bytes at a time. Only where
// avx2Available(); elsewhere it is scanPortable itself.
size_t scanAvx2(const char* data, size_t size, std::string_view pattern);
