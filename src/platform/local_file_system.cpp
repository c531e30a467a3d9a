#include "platform/local_file_system.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <iterator>

// Disks and memory that only this kernel writes to. Overlays count: their layers are not to be
// changed beneath them while mounted.
static constexpr unsigned long localTypes[] = {
    EXT4_SUPER_MAGIC,     XFS_SUPER_MAGIC,       BTRFS_SUPER_MAGIC,
    TMPFS_MAGIC,          RAMFS_MAGIC,           F2FS_SUPER_MAGIC,
    REISERFS_SUPER_MAGIC, 0x3153464a /* jfs */,  0xca451a4e /* bcachefs */,
    0x2fc12fc1 /* zfs */, NILFS_SUPER_MAGIC,     MSDOS_SUPER_MAGIC,
    EXFAT_SUPER_MAGIC,    0x5346544e /* ntfs */, 0x482b /* hfsplus */,
    ISOFS_SUPER_MAGIC,    UDF_SUPER_MAGIC,       SQUASHFS_MAGIC,
    EROFS_SUPER_MAGIC_V1, OVERLAYFS_SUPER_MAGIC,
};

bool reportsEveryChange(const char* path) {
  struct statfs info;
  if (statfs(path, &info) != 0) return false;
  const unsigned long type = static_cast<unsigned long>(info.f_type) & 0xffffffffUL;
  return std::find(std::begin(localTypes), std::end(localTypes), type) != std::end(localTypes);
}
