/*
 * Walks a path name by name, with the names still to come in a queue, the path reached so far in
 * at and that directory's lstat result in parent. A name other than ".." is judged against parent
 * before it is entered. A link puts its own parts at the front of the queue, so its target is
 * judged by the same rule. Whatever cannot be looked at ends the walk with true.
 */
#include "platform/files/redirectable_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>

static constexpr int mostLinks = 40;  // as the kernel's own limit

static bool trustedOwner(uid_t owner) {
  return owner == geteuid() || owner == 0;
}

// Another user may take away or replace entry in parent: parent is writable by someone else,
// and no sticky bit keeps them off this user's or root's entries.
static bool replaceable(const struct stat& parent, const struct stat& entry) {
  const bool othersWrite = (parent.st_mode & (S_IWGRP | S_IWOTH)) || !trustedOwner(parent.st_uid);
  if (!othersWrite) return false;
  const bool sticky = parent.st_mode & S_ISVTX;
  // With a root-owned parent of mode 01777, this user's entry stays put, while one of user 65534
  // may be renamed by its owner.
  return !(sticky && trustedOwner(parent.st_uid) && trustedOwner(entry.st_uid));
}

// "a/b/" gives "a", "b" and an empty part, which the walk skips.
static void putInFront(std::deque<std::string>& parts, const std::string& path) {
  std::deque<std::string> front;
  for (size_t pos = 0; pos <= path.size();) {
    const size_t slash = std::min(path.find('/', pos), path.size());
    front.push_back(path.substr(pos, slash - pos));
    pos = slash + 1;
  }
  parts.insert(parts.begin(), front.begin(), front.end());
}

static bool readLinkText(const std::string& path, std::string& text) {
  char buffer[4096];
  const ssize_t got = readlink(path.c_str(), buffer, sizeof buffer);
  // A full buffer may hold a target cut short, so it counts as a failure.
  if (got <= 0 || size_t(got) >= sizeof buffer) return false;
  text.assign(buffer, size_t(got));
  return true;
}

bool othersCanRedirect(const std::string& dirPath) {
  if (dirPath.find('\0') != std::string::npos) return true;
  std::string at = dirPath.starts_with('/') ? "/" : ".";
  struct stat parent;
  if (lstat(at.c_str(), &parent) != 0) return true;
  std::deque<std::string> parts;
  putInFront(parts, dirPath);
  for (int links = 0; !parts.empty();) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part.empty() || part == ".") continue;
    const std::string next = at + "/" + part;
    struct stat entry;
    if (lstat(next.c_str(), &entry) != 0) return true;
    if (part != ".." && replaceable(parent, entry)) return true;
    if (!S_ISLNK(entry.st_mode)) {
      at = next;
      parent = entry;
      continue;
    }
    std::string text;
    // The count runs over the whole walk, so links that lead in a circle end it too.
    if (++links > mostLinks || !readLinkText(next, text)) return true;
    if (text.starts_with('/')) {
      at = "/";
      if (lstat(at.c_str(), &parent) != 0) return true;
    }
    putInFront(parts, text);  // resolved from the link's own directory, as the kernel does
  }
  return false;
}
