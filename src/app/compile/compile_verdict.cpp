/*
 * Judges a compile by its compiled file: after a run that succeeded, the file is stamped again and
 * set against its stamp from before, and the outcome becomes the failure's text, or an empty
 * string when there is nothing to add.
 */
#include "app/compile/compile_verdict.h"

#include "platform/files/free_space.h"

CompiledFile compiledFileAfter(const FileStamp& before, const FileStamp& after, bool noBlockLeft) {
  // Tested first, so an untouched file on a full disk is NotWritten, not DiskFull.
  if (!writtenSince(before, after)) return CompiledFile::NotWritten;
  // A write that took the last free block may have been cut there.
  if (noBlockLeft) return CompiledFile::DiskFull;
  return after.size == 0 ? CompiledFile::Empty : CompiledFile::Written;
}

std::string compileVerdict(const CapturedRun& run, const HeldDir& dir,
                           const std::string& compiledName, const FileStamp& before) {
  if (!runSucceeded(run)) return "";
  const FileStamp after = targetStampAt(dir, compiledName);
  const bool noBlockLeft = after.regular && noBlockLeftFor(dir, compiledName);
  switch (compiledFileAfter(before, after, noBlockLeft)) {
    case CompiledFile::NotWritten:
      return runEndText(run) + ", but no compiled file was written";
    case CompiledFile::Empty:
      return runEndText(run) + ", but the compiled file is empty";
    case CompiledFile::DiskFull:
      return "disk full: the compiled file may be cut";
    default:
      return "";
  }
}
