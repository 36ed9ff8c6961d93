#pragma once
// A FAT volume mounted through FUSE (fusefat) over a fresh folder for the
// test's lifetime, or the reason why not: a file system that holds no
// permission bits and answers fchmod with ENOSYS.

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qel::test {

class FatVolume {
  public:
    // `image` is a file to create the volume in; `where` an empty folder.
    FatVolume(const std::string& image, const std::string& where) : where_(where) {
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            reason_ = "/dev/fuse is not there to use";
        } else if (std::system(("mkfs.vfat -C '" + image + "' 4096 >/dev/null 2>&1").c_str()) !=
                   0) {
            reason_ = "mkfs.vfat (package dosfstools) could not make a FAT image";
        } else if (std::system(("fusefat -o rw+ '" + image + "' '" + where + "' >/dev/null 2>&1")
                                   .c_str()) != 0) {
            reason_ = "fusefat (package fusefat) could not mount the FAT image";
        }
    }
    ~FatVolume() {
        if (reason_.empty())
            std::system(("fusermount -u '" + where_ + "' >/dev/null 2>&1 || umount -l '" + where_ +
                         "' >/dev/null 2>&1")
                            .c_str());
    }
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    bool mounted() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }

  private:
    std::string where_;
    std::string reason_;
};

}  // namespace qel::test
