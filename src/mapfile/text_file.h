// Text files: buffered, with CR LF written and LF or CR LF read, comma- and line-delimited
// fields, and a defined result for every failure instead of an error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextFile {
  std::string path;
  int fd = -1;  // -1: not open; reads give nothing, writes are swallowed
  bool forOutput = false;
  bool writeFailed = false;  // some write or flush did not reach the file
  std::vector<char> buffer;
  size_t bufferPos = 0;  // input: next unread byte in buffer
  size_t bufferEnd = 0;  // input: bytes held; output: bytes pending
  bool endOfData = false;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  ~TextFile();  // closes a file the caller forgot
};

TextFile openInput(const std::string& path);
// As openInput, for name in the directory open as dirFd.
TextFile openInputAt(int dirFd, const std::string& name);
// As openInput, but a link at the path's last name is not followed: the file is not open.
TextFile openInputNoLink(const std::string& path);
// Never writes through a link nor cuts a file that has another name; created exclusively when new.
TextFile openOutput(const std::string& path);
// The same for a name in the directory open as dirFd (no directory open: nothing is).
TextFile openInputAt(int dirFd, const std::string& name, bool followLink);
TextFile openOutputAt(int dirFd, const std::string& name);
// A TextFile on a descriptor already open (it then belongs to the TextFile); not open unless the
// descriptor is a regular file. path only names it.
TextFile inputOn(int fd, const std::string& path);
TextFile outputOn(int fd, const std::string& path);
// Writes out what is pending and closes; true when every write reached the file.
bool closeFile(TextFile& file);
// Writes out what is pending; true when every write so far reached the file.
bool flushOutput(TextFile& file);
// Writes out what is pending and forces it to disk; true when all of it got there.
bool flushToDisk(TextFile& file);
bool atEnd(TextFile& file);
std::string readLine(TextFile& file);
// The next line as readLine reads it, unless it holds more than most bytes: then false, and at
// most most + 2 of its bytes were read, so a line of any length costs no more than that.
bool readLineUpTo(TextFile& file, size_t most, std::string& line);
std::string readToken(TextFile& file);
uint32_t readUnsigned(TextFile& file);
void writeLine(TextFile& file, std::string_view line);
void writeUnsigned(TextFile& file, uint32_t value);

// Streaming access for readers that must not hold a whole line: the unread bytes now
// buffered (refilled when none are left); empty only when no byte remains.
std::string_view bufferedBytes(TextFile& file);
void skipBytes(TextFile& file, size_t count);             // count <= bufferedBytes(file).size()
void writeBytes(TextFile& file, std::string_view bytes);  // raw, no line end added
// The pieces in order, after what is pending, straight from where they are: no copy is made.
void writeGathered(TextFile& file, const std::vector<std::string_view>& pieces);

// The first string field of a typed line, as readToken would read it from data of that line.
std::string firstField(const std::string& line);
// The number rule applied to one number field's text.
uint32_t unsignedOfField(const std::string& field);
