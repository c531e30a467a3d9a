# A build for a distribution's package: compiled and linked with the flags dpkg-buildflags gives
# (fortify, stack protector, relro and bindnow), and no path of the build machine in the binary.
option(BAKEUI_PACKAGE_BUILD "Compile with dpkg-buildflags' hardening flags, as the package is" OFF)
if(NOT BAKEUI_PACKAGE_BUILD)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
# A packager's own choice stands; otherwise every hardening feature, bindnow included.
if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
else()
  set(maint_options "hardening=+all")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${maint_options}
            ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE dpkg_${kind}
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Put before the build type's flags, so the build type's optimisation level stands.
string(APPEND CMAKE_CXX_FLAGS " ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${dpkg_LDFLAGS}")
# The generated sources live in the build directory, wherever that is.
string(APPEND CMAKE_CXX_FLAGS
  " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
