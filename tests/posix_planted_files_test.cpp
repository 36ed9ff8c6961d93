// Names planted in the run's folder before it starts, as another user or an
// attacker could: the run never writes through them, never deletes what they
// point to, and fails with the creation message of the name it cannot take.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "conversion_error.h"
#include "conversion_run.h"
#include "test_support.h"
#include "thrown.h"

namespace qel {
namespace {

using test::TempFolder;

constexpr uid_t kNobody = 65534;

struct Plant {
    const char* kind;
    // Puts something under `name`; `outside` is a file elsewhere it may point to.
    std::function<void(const std::string& name, const std::string& outside)> make;
    bool needs_root = false;
};

const Plant kPlants[] = {
    {"symlink",
     [](const std::string& name, const std::string& outside) {
         ASSERT_EQ(symlink(outside.c_str(), name.c_str()), 0);
     }},
    {"dangling symlink",
     [](const std::string& name, const std::string& outside) {
         ASSERT_EQ(symlink((outside + ".not-yet").c_str(), name.c_str()), 0);
     }},
    {"hard link",
     [](const std::string& name, const std::string& outside) {
         ASSERT_EQ(link(outside.c_str(), name.c_str()), 0);
     }},
    {"FIFO",
     [](const std::string& name, const std::string&) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); }},
    {"folder",
     [](const std::string& name, const std::string&) { ASSERT_EQ(mkdir(name.c_str(), 0700), 0); }},
    {"another user's file",
     [](const std::string& name, const std::string&) {
         test::write_bytes(name, "theirs");
         ASSERT_EQ(chown(name.c_str(), kNobody, kNobody), 0);
     },
     true},
};

TEST(PlantedFiles, NeverFollowedNorTakenOver) {
    const char* names[] = {kStaticWorkFileName, kPagesWorkFileName, kDataTempFileName};
    for (const auto& plant : kPlants) {
        if (plant.needs_root && geteuid() != 0) continue;  // only root can give a file away
        for (const char* name : names) {
            SCOPED_TRACE(std::string(plant.kind) + " as " + name);
            const TempFolder outside;
            const TempFolder folder;
            const std::string target = outside.file("precious");
            test::write_bytes(target, "precious bytes");
            test::write_bytes(outside.file("pages.qpd"), "[Static]\nPageName=x\n");
            test::write_bytes(folder.file("qel.dat"), "earlier");
            plant.make(folder.file(name), target);
            const auto planted_before = folder.names();

            const std::string named =
                std::string(name) == kDataTempFileName ? folder.file("qel.dat") : folder.file(name);
            EXPECT_EQ(test::thrown_message<CannotCreateFile>(
                          [&] { run_conversion(outside.file("pages.qpd"), folder.str()); }),
                      "ファイル " + named + " を作成できません");
            EXPECT_EQ(test::read_bytes(target), "precious bytes");
            EXPECT_EQ(outside.names(), (std::vector<std::string>{"pages.qpd", "precious"}));
            EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), "earlier");
            EXPECT_EQ(folder.names(), planted_before);  // the planted name is left as it was
        }
    }
}

// Replacing "qel.dat" replaces the name: a link there is not written through,
// and a file kept private stays private.
TEST(PlantedFiles, DataFileNameIsReplacedNotWrittenThrough) {
    const TempFolder outside;
    const TempFolder folder;
    test::write_bytes(outside.file("pages.qpd"), "[Static]\nPageName=x\n");
    test::write_bytes(outside.file("precious"), "precious bytes");
    ASSERT_EQ(symlink(outside.file("precious").c_str(), folder.file("qel.dat").c_str()), 0);
    run_conversion(outside.file("pages.qpd"), folder.str());
    EXPECT_EQ(test::read_bytes(outside.file("precious")), "precious bytes");
    struct stat st {};
    ASSERT_EQ(lstat(folder.file("qel.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    for (const mode_t mode : {0600u, 0640u, 0200u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(folder.file("qel.dat").c_str(), mode), 0);
        run_conversion(outside.file("pages.qpd"), folder.str());
        ASSERT_EQ(lstat(folder.file("qel.dat").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
    }
}

// A run killed between giving its new file the bits of the file it replaces
// and the rename leaves a "qel.dat.tmp" its owner may be unable to open (0200
// here): the next run of the same user takes it over all the same. Run as
// that user in a child process, since root opens the file anyway.
TEST(PlantedFiles, NewFileLeftWithTheEarlierBitsIsTakenOver) {
    const TempFolder outside;
    const TempFolder folder;
    test::write_bytes(outside.file("pages.qpd"), "[Static]\nPageName=x\n");
    run_conversion(outside.file("pages.qpd"), folder.str());
    const std::string complete = test::read_bytes(folder.file("qel.dat"));
    test::write_bytes(folder.file("qel.dat.tmp"), "left by a killed run");
    const bool as_root = geteuid() == 0;
    for (const char* name : {"qel.dat", "qel.dat.tmp"}) {
        ASSERT_EQ(chmod(folder.file(name).c_str(), 0200), 0);
        if (as_root) ASSERT_EQ(chown(folder.file(name).c_str(), kNobody, kNobody), 0);
    }
    if (as_root) {
        ASSERT_EQ(chmod(outside.file("pages.qpd").c_str(), 0644), 0);
        ASSERT_EQ(chown(folder.str().c_str(), kNobody, kNobody), 0);
    }
    const pid_t child = fork();
    if (child == 0) {
        if (as_root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
        try {
            run_conversion(outside.file("pages.qpd"), folder.str());
            _exit(0);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"qel.dat"});
    struct stat st {};
    ASSERT_EQ(lstat(folder.file("qel.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0200u);
    EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), complete);
}

}  // namespace
}  // namespace qel
