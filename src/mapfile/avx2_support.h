// Whether this machine may run the scanners built for AVX2.
#pragma once

// True on an x86-64 machine with AVX2; asked of the processor once.
bool avx2Available();
