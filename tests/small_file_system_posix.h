#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qel::test {

// A tmpfs mounted over a fresh folder for the test's lifetime, or a reason why not.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::string& where, const char* options) : where_(where) {
        if (mount("qelconv-test", where.c_str(), "tmpfs", 0, options) != 0)
            reason_ = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (reason_.empty()) umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }
    bool make_read_only() {
        return mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    std::string where_;
    std::string reason_;
};

}  // namespace qel::test
