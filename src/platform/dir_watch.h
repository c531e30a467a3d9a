// Changes to the entries of one directory, through inotify: read without blocking by the logic
// at the start of a pass, and a thread that wakes the key wait whenever some wait to be read.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DirWatch {
  int fd = -1;       // the inotify descriptor; -1: not watching
  int wd = -1;       // its watch of the directory
  std::string path;  // the directory, as watched
  dev_t device = 0;  // the directory the watch was set on
  ino_t inode = 0;
  int stopFd = -1;  // an eventfd that ends the waker
  std::thread waker;
  std::mutex lock;  // guards drains and stopping, for the waker
  std::condition_variable drained;
  uint64_t drains = 0;  // reads of the events so far; the waker waits for one after each wake
  bool stopping = false;
  bool contentsWatched = false;  // the waker has asked for rewrites and mode or time changes
  bool contentsLost = false;     // by then the path led to another directory

  DirWatch() = default;
  DirWatch(const DirWatch&) = delete;
  DirWatch& operator=(const DirWatch&) = delete;
  ~DirWatch();
};

enum class WatchNews { Unchanged, Changed, Lost };

// Watches the directory ("" is the working directory); false when no watch can be set. Entries
// made, removed and renamed are watched on return; rewrites and changes of mode or times once
// awaitContentWatch returns, which the watch's thread sees to meanwhile.
bool startWatch(DirWatch& watch, const std::string& directory);
void awaitContentWatch(DirWatch& watch);
void stopWatch(DirWatch& watch);
// Reads every event waiting, without blocking. Changed: names holds the entries concerned.
// Lost: the events cannot tell (the queue overflowed, the directory was moved or removed, or
// the path now leads to another directory); the directory must be read whole.
WatchNews readChanges(DirWatch& watch, const std::string& directory,
                      std::vector<std::string>& names);
