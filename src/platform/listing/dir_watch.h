// Changes to the entries of one directory, through inotify: read without blocking by the logic
// at the start of a pass, and a thread that wakes the key wait whenever some wait to be read.
// The thread also watches the directory's entry in its parent (or, while the directory does not
// exist, in the nearest ancestor that does): a directory renamed, removed, made again or swapped
// for a link wakes it too. Where the file system may change without events (a share), the
// directory's own times and inode are compared on every read, and the key wait is woken every
// second.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/held_dir.h"

struct DirWatch {
  int fd = -1;       // the inotify descriptor; -1: not watching
  int wd = -1;       // its watch of the directory
  std::string path;  // the directory, as watched
  dev_t device = 0;  // the directory the watch was set on
  ino_t inode = 0;
  struct timespec modified = {}, changed = {};  // its times when watched: compared on a share
  bool eventsTrusted = true;  // false: changes may come without events; looked at every second
  int entryFd = -1;           // an inotify descriptor for the directory's entry in an ancestor
  std::string entryName;      // the name of that entry
  int stopFd = -1;            // an eventfd that ends the waker
  std::thread waker;
  std::mutex lock;  // guards drains and stopping, for the waker
  std::condition_variable drained;
  uint64_t drains = 0;  // reads of the events so far; the waker waits for one after each wake
  bool stopping = false;
  bool contentsWatched = false;  // the waker has asked for rewrites and mode or time changes
  bool contentsLost = false;     // by then the path led to another directory
  bool entryMoved = false;       // the waker saw the directory's entry change in its ancestor
  // The entries some process holds open for writing, as the events tell: made or written, and
  // not yet closed. Kept across a new watch of the same directory, whose old events are read
  // once the new one sees every change, so that no close falls between them.
  std::set<std::string> writing;
  int previousFd = -1;  // the last watch of the same directory, until then

  DirWatch() = default;
  DirWatch(const DirWatch&) = delete;
  DirWatch& operator=(const DirWatch&) = delete;
  ~DirWatch();
};

enum class WatchNews { Unchanged, Changed, Lost };

// Watches the directory ("" is the working directory); false when no watch can be set on it,
// though its entry may still be watched for it to come. Entries made, removed and renamed are
// watched on return; rewrites and changes of mode or times once awaitContentWatch returns, which
// the watch's thread sees to meanwhile.
bool startWatch(DirWatch& watch, const std::string& directory);
void awaitContentWatch(DirWatch& watch);
void stopWatch(DirWatch& watch);
// Reads every event waiting, without blocking; dir is the directory the watched path leads to
// now. Changed: names holds the entries concerned. Lost: the events cannot tell (the queue
// overflowed, the directory was moved or removed, or dir is another directory, or on a share
// the directory's times moved); the directory must be read whole.
WatchNews readChanges(DirWatch& watch, const HeldDir& dir, std::vector<std::string>& names);
// True when, by the events read so far, some process holds the entry open for writing.
bool heldForWriting(const DirWatch& watch, const std::string& name);
