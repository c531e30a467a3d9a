// The AVX2 scanner of lines beginning with a key: the same counts as scanPortable, fenced off
// here with the one check that says whether this machine may run it.
#pragma once
#include <cstddef>
#include <string_view>

// True on an x86-64 machine with AVX2; asked once.
bool avx2Available();
// scanPortable's count, the bulk of a large block screened 128 bytes at a time. Only where
// avx2Available(); elsewhere it is scanPortable itself.
size_t scanAvx2(const char* data, size_t size, std::string_view pattern);
