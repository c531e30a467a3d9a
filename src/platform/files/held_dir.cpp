#include "platform/files/held_dir.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string_view>
#include <vector>

static constexpr int mostLinks = 40;  // as the kernel's own limit
// O_PATH together with O_NOFOLLOW opens a link itself instead of failing on it, and needs no read
// permission on what is opened.
static constexpr int pathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// A descriptor that is not a directory is closed here, so the result either holds a directory with
// its identity filled in or has fd -1.
HeldDir::HeldDir(int openFd) : fd(openFd) {
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    device = info.st_dev;
    inode = info.st_ino;
    changed = info.st_ctim;
  } else if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

HeldDir::HeldDir(HeldDir&& other) noexcept
    : fd(other.fd), device(other.device), inode(other.inode), changed(other.changed) {
  // Two owners of one number would close it twice, the second time perhaps after it was given to
  // another file.
  other.fd = -1;
}

HeldDir& HeldDir::operator=(HeldDir&& other) noexcept {
  // Without this check a self-move would close the very descriptor it has to keep.
  if (this == &other) return *this;
  if (fd >= 0) close(fd);
  fd = other.fd;
  device = other.device;
  inode = other.inode;
  changed = other.changed;
  other.fd = -1;
  return *this;
}

HeldDir::~HeldDir() {
  if (fd >= 0) close(fd);
}

// A descriptor closed on every way out.
struct PathFd {
  int fd = -1;
  explicit PathFd(int f) : fd(f) {}
  PathFd(const PathFd&) = delete;
  PathFd& operator=(const PathFd&) = delete;
  ~PathFd() {
    if (fd >= 0) close(fd);
  }
  int take() {
    const int f = fd;
    fd = -1;
    return f;
  }
  void reset(int f) {
    if (fd >= 0) close(fd);
    fd = f;
  }
};

// With user 1000 running, a link made by 1001 to a file of 1001 passes, while one made by 1001 to
// a file of user 0 does not.
static bool followable(uid_t linkOwner, uid_t targetOwner) {
  return linkOwner == geteuid() || linkOwner == targetOwner;
}

static bool readLinkText(int linkFd, std::string& text) {
  char buffer[4096];
  // The empty name reads the link the descriptor is open on, so a link put at the same name
  // meanwhile is not read instead.
  const ssize_t got = readlinkat(linkFd, "", buffer, sizeof buffer);
  // A text that fills the buffer may have been cut short, so 4095 bytes is the longest one
  // accepted.
  if (got <= 0 || size_t(got) >= sizeof buffer) return false;
  text.assign(buffer, size_t(got));
  return true;
}

static int walk(int startFd, std::string_view path, int& links);

// The link open as linkFd (in the directory dirFd), resolved by its own text: an O_PATH
// descriptor of where it leads, -1 when that may not be followed.
static int throughLink(int dirFd, int linkFd, int& links) {
  struct stat link;
  std::string text;
  // The count runs on through nested links, so the 41st fails and the recursion between walk and
  // throughLink comes to an end.
  if (++links > mostLinks || fstat(linkFd, &link) != 0 || !readLinkText(linkFd, text)) return -1;
  PathFd target(walk(dirFd, text, links));
  struct stat info;
  if (target.fd < 0 || fstat(target.fd, &info) != 0) return -1;
  // walk has resolved any further links by now, so the owner compared is that of the end of the
  // chain, not of the next link.
  return followable(link.st_uid, info.st_uid) ? target.take() : -1;
}

// An O_PATH descriptor of what path leads to from startFd, every link resolved here by its
// text so that each is judged on its own; -1 when it leads nowhere or through a refused link.
static int walk(int startFd, std::string_view path, int& links) {
  PathFd current(path.starts_with('/') ? open("/", pathFlags | O_DIRECTORY)
                                       : openat(startFd, ".", pathFlags | O_DIRECTORY));
  size_t pos = 0;
  while (current.fd >= 0 && pos < path.size()) {
    // For "a//b" the parts are "a", "" and "b"; at the last one slash is 4, pos becomes 5 and the
    // loop ends. A ".." is opened like any other name, from the directory really reached.
    const size_t slash = std::min(path.find('/', pos), path.size());
    const std::string part(path.substr(pos, slash - pos));
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    PathFd next(openat(current.fd, part.c_str(), pathFlags));
    struct stat info;
    if (next.fd < 0 || fstat(next.fd, &info) != 0) return -1;
    // A refused link leaves -1 in next, which then moves into current and ends the loop as a
    // failure.
    if (S_ISLNK(info.st_mode)) next.reset(throughLink(current.fd, next.fd, links));
    current.reset(next.take());
  }
  return current.take();
}

// The directory in one call where no link lies on the way: the walk would reach the same one.
// A link, or any failure, is left to the walk.
static int openWithoutLinks(int startFd, const std::string& path) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  return int(syscall(SYS_openat2, startFd, path.c_str(), &how, sizeof how));
}

HeldDir holdDirectoryAt(const HeldDir& base, const std::string& path) {
  if (path.find('\0') != std::string::npos) return HeldDir{};
  const int direct = openWithoutLinks(base.fd, path);
  if (direct >= 0) return HeldDir(direct);
  int links = 0;
  PathFd end(walk(base.fd, path, links));
  if (end.fd < 0) return HeldDir{};
  // The walk ends on an O_PATH descriptor, which cannot be read from, so the directory is opened
  // again through it. If the path ended on a file, this fails and nothing is held.
  return HeldDir(openat(end.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

HeldDir holdDirectory(const std::string& path) {
  HeldDir here;
  here.fd = AT_FDCWD;  // not owned: given up below before the destructor could close it
  HeldDir held = holdDirectoryAt(here, path.empty() ? "." : path);
  here.fd = -1;
  return held;
}

// Making or removing an entry also moves the change time, so the directory is then held anew under
// another descriptor although its inode is the same.
void keepHolding(HeldDir& held, const std::string& path) {
  struct stat info;
  if (held.fd >= 0 && path.find('\0') == std::string::npos &&
      stat(path.empty() ? "." : path.c_str(), &info) == 0 && info.st_dev == held.device &&
      info.st_ino == held.inode && info.st_ctim.tv_sec == held.changed.tv_sec &&
      info.st_ctim.tv_nsec == held.changed.tv_nsec)
    return;
  held = holdDirectory(path);
}

HeldDir sameDirAgain(const HeldDir& dir) {
  // Above the standard streams' numbers, which a child started with it open takes for its own.
  return HeldDir(dir.fd < 0 ? -1 : fcntl(dir.fd, F_DUPFD_CLOEXEC, 3));
}

bool sameDirectory(const HeldDir& a, const HeldDir& b) {
  return a.fd >= 0 && b.fd >= 0 && a.device == b.device && a.inode == b.inode;
}

bool statAt(const HeldDir& dir, const std::string& name, FileStatus& info, bool follow) {
  // The test for a negative fd also keeps AT_FDCWD from turning an unheld directory into the
  // working directory.
  if (dir.fd < 0 || name.empty()) return false;
  return statusAt(dir.fd, name, info, follow);
}

bool removeName(const HeldDir& dir, const std::string& name) {
  return dir.fd >= 0 && !name.empty() && unlinkat(dir.fd, name.c_str(), 0) == 0;
}

static bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool followName(const HeldDir& dir, const std::string& name, FileAtEnd& end) {
  end = FileAtEnd{};
  end.dir = sameDirAgain(dir);
  end.name = name;
  std::vector<uid_t> linkOwners;
  int links = 0;
  for (;;) {
    // A link text such as ".." or "sub/" leaves no plain name here and ends the search.
    if (!isPlainName(end.name)) return false;
    FileStatus info;
    if (!statAt(end.dir, end.name, info, false)) return false;
    if (info.kind != FileKind::Link) {
      // The links at the final name can be judged only now that the owner of the file is known. A
      // refused one still gives true, so callers have to look at trusted.
      for (uid_t owner : linkOwners) end.trusted = end.trusted && followable(owner, info.owner);
      return true;
    }
    PathFd link(openat(end.dir.fd, end.name.c_str(), pathFlags));
    std::string text;
    if (++links > mostLinks || link.fd < 0 || !readLinkText(link.fd, text)) return false;
    struct stat own;
    if (fstat(link.fd, &own) != 0) return false;
    linkOwners.push_back(own.st_uid);
    end.linked = true;
    const size_t slash = text.rfind('/');
    end.name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (slash != std::string::npos) {
      // A relative text counts from the directory of the link: "sub/x" moves end.dir to sub and
      // leaves x as the name. Refused links on the way to that directory leave it unheld, and the
      // next statAt fails.
      end.dir = holdDirectoryAt(end.dir, slash == 0 ? "/" : text.substr(0, slash));
    }
  }
}
