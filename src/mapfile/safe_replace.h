// Replacing a file so that its path always holds either the whole old or the whole new content.
#pragma once
#include <string>

#include "mapfile/text_file.h"

// A new, exclusively created hidden file beside path, opened for output; its name never ends
// in ".map". Not open (and tempPath empty) when it could not be made.
TextFile createTempBeside(const std::string& path, std::string& tempPath);
// Lets the disk start on what has been written so far, without waiting for it.
void startWriteback(TextFile& file);
// Flushes to disk, closes, and gives the file the permission bits and owner of model; true
// when every byte reached the disk. The file is removed on failure.
bool finishTemp(TextFile& file, const std::string& tempPath, const std::string& model);
// Makes backupPath hold the current content of path: a hard link, or where one is already
// there or links are unsupported, a synced copy moved into place. False leaves path alone.
bool backUpFile(const std::string& path, const std::string& backupPath);
// Renames tempPath over path and syncs their directory; the temp file is removed on failure.
bool replaceWithTemp(const std::string& tempPath, const std::string& path);
std::string directoryOf(const std::string& path);  // "." for a bare name, else up to the last "/"
