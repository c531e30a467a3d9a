// Whether a finished compile made its level. The game's compiler exits 0 on almost every
// failure (a missing map, a compiled file it could not write, a full disk), so its word alone is
// not taken: the compiled file must have been written by this run, hold something, and not have
// used up the disk.
#pragma once
#include <string>

#include "platform/files/file_stamp.h"
#include "platform/files/held_dir.h"
#include "platform/process/captured_run.h"

enum class CompiledFile { Written, NotWritten, Empty, DiskFull };

// What a compile left, from the compiled file's stamps (through a link) taken before it started
// and after it ended, and whether its file system has a block left.
CompiledFile compiledFileAfter(const FileStamp& before, const FileStamp& after, bool noBlockLeft);
// Why a compile whose compiler exited 0 did not make its level, for the bottom row and F5
// ("exit status 0, but no compiled file was written"); empty when it did, and for a compile
// whose ending tells its failure already.
std::string compileVerdict(const CapturedRun& run, const HeldDir& dir,
                           const std::string& compiledName, const FileStamp& before);
