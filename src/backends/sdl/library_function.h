// Functions of a library SDL loaded itself (libX11, libXext), found at run time: linking them
// would load a second copy beside SDL's.
#pragma once
#include <dlfcn.h>

// Sets function to name in library; false when the library or the name is missing.
template <typename Function>
bool foundIn(void* library, Function& function, const char* name) {
  function = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
  return function != nullptr;
}
