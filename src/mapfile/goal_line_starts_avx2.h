// The AVX2 screen for the lines the goal radius upgrade reads whole: the same starts as
// likelyStartsPortable, fenced off here; avx2Available says whether this machine may run it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mapfile/avx2_support.h"

// likelyStartsPortable's starts, screened 32 bytes at a time while room is left for a whole
// block's. Only where avx2Available(); elsewhere it is likelyStartsPortable itself.
size_t likelyStartsAvx2(const char* data, size_t& pos, size_t end, uint32_t* starts,
                        size_t capacity);
