// Runs in one folder, each on its own page file, stepped one file operation at
// a time in orders the test chooses: whatever the order, every run succeeds,
// fails on its own input, or is refused with the creation message, and
// "qel.dat" is exactly the output of the last run that reported success.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "conversion_error.h"
#include "conversion_run.h"
#include "scripted_file_system.h"
#include "test_support.h"

namespace qel {
namespace {

using test::ScriptedFileSystem;
using test::Step;
using test::TempFolder;

// Lets exactly one run go from one step to its next while the others wait.
class Turns {
  public:
    explicit Turns(std::size_t runs) : done_(runs, false), last_(runs) {}

    // Called by a run before each step: hands control back, waits for its next turn.
    void step(std::size_t id, Step step, const std::string& name) {
        std::unique_lock lock(mutex_);
        last_[id] = std::string(test::step_name(step)) + (name.empty() ? "" : " " + name);
        current_ = kNobody;
        changed_.notify_all();
        changed_.wait(lock, [&] { return current_ == id; });
    }
    void start(std::size_t id) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return current_ == id; });
    }
    void finish(std::size_t id) {
        const std::lock_guard lock(mutex_);
        done_[id] = true;
        current_ = kNobody;
        changed_.notify_all();
    }
    // Lets run `id` take one step (or end); false when it had already ended.
    bool grant(std::size_t id) {
        std::unique_lock lock(mutex_);
        if (done_[id]) return false;
        current_ = id;
        changed_.notify_all();
        changed_.wait(lock, [&] { return current_ == kNobody; });
        return true;
    }
    // Grants run `id` steps until it is about to take `step` or has ended.
    void run_until(std::size_t id, const std::string& step) {
        while (last(id) != step && grant(id)) {
        }
    }
    void run_to_end(std::size_t id) {
        while (grant(id)) {
        }
    }
    std::string last(std::size_t id) {
        const std::lock_guard lock(mutex_);
        return last_[id];
    }
    bool all_done() {
        const std::lock_guard lock(mutex_);
        return std::all_of(done_.begin(), done_.end(), [](bool d) { return d; });
    }

  private:
    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t current_ = kNobody;
    std::vector<bool> done_;
    std::vector<std::string> last_;
};

enum class Outcome { Succeeded, Refused, FailedOnItsInput };

class RunInterleaving : public testing::Test {
  protected:
    // Run 0 fails on too few keys; runs 1 and 2 convert different page files.
    void SetUp() override {
        auto too_few = test::sample_button_values(1);
        too_few.resize(18);
        const std::string files[] = {
            "[Page0]\nPageName=a\n" + test::button_section("Page0Button0", too_few),
            "[Static]\nPageName=B\n" +
                test::button_section("StaticButton0", test::sample_button_values(2)),
            "[Static]\nPageName=C\n[Page0]\nPageName=c\n" +
                test::button_section("Page0Button0", test::sample_button_values(3))};
        for (std::size_t i = 0; i < 3; ++i) {
            sources_.push_back(inputs_.file("run" + std::to_string(i) + ".qpd"));
            test::write_bytes(sources_[i], files[i]);
            if (i == 0) {
                outputs_.emplace_back();
                continue;
            }
            const TempFolder alone;
            run_conversion(sources_[i], alone.str());
            outputs_.push_back(test::read_bytes(alone.file("qel.dat")));
        }
    }

    // Starts the three runs, lets `schedule` drive them, then checks the
    // outcome, and each run's when `expected_outcomes` is given.
    void check(const std::function<void(Turns&)>& schedule,
               const std::optional<std::vector<std::string>>& expected_outcomes = std::nullopt) {
        const TempFolder folder;
        test::write_bytes(folder.file("qel.dat"), "earlier");
        Turns turns(3);
        std::vector<Outcome> outcomes(3);
        std::vector<std::string> messages(3);
        std::vector<std::size_t> commits;
        std::mutex commits_mutex;
        std::vector<std::unique_ptr<ScriptedFileSystem>> files;
        std::vector<std::thread> threads;
        for (std::size_t id = 0; id < 3; ++id) {
            files.push_back(std::make_unique<ScriptedFileSystem>());
            files[id]->before = [&, id](Step step, const std::string& name) {
                if (step == Step::Rename) {
                    const std::lock_guard lock(commits_mutex);
                    commits.push_back(id);
                }
                const bool by_path = step == Step::OpenInput || step == Step::OpenFolder ||
                                     step == Step::Read || step == Step::ReadBack;
                turns.step(id, step, by_path ? std::string() : name);
            };
        }
        for (std::size_t id = 0; id < 3; ++id) {
            threads.emplace_back([&, id] {
                turns.start(id);
                try {
                    run_conversion(sources_[id], folder.str(), *files[id]);
                    outcomes[id] = Outcome::Succeeded;
                } catch (const CannotCreateFile& e) {
                    outcomes[id] = Outcome::Refused;
                    messages[id] = e.what();
                } catch (const ConversionError& e) {
                    outcomes[id] = Outcome::FailedOnItsInput;
                    messages[id] = e.what();
                }
                turns.finish(id);
            });
        }
        schedule(turns);
        while (!turns.all_done())
            for (std::size_t id = 0; id < 3; ++id) turns.grant(id);
        for (auto& t : threads) t.join();

        if (expected_outcomes) {
            std::vector<std::string> told;
            for (std::size_t id = 0; id < 3; ++id) told.push_back(said(outcomes[id], messages[id]));
            EXPECT_EQ(told, *expected_outcomes);
        }

        EXPECT_NE(outcomes[0], Outcome::Succeeded);
        if (outcomes[0] == Outcome::FailedOnItsInput)
            EXPECT_EQ(messages[0], "リストのインデックスが範囲を超えています (19)");
        for (std::size_t id = 1; id < 3; ++id)
            EXPECT_NE(outcomes[id], Outcome::FailedOnItsInput) << id << ": " << messages[id];
        for (std::size_t id = 0; id < 3; ++id)
            if (outcomes[id] == Outcome::Refused)
                EXPECT_EQ(messages[id].rfind("ファイル " + folder.str(), 0), 0u) << messages[id];
        std::string expected = "earlier";
        for (const std::size_t id : commits)
            if (outcomes[id] == Outcome::Succeeded) expected = outputs_[id];
        EXPECT_EQ(test::read_bytes(folder.file("qel.dat")), expected);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"qel.dat"});
    }

    // "succeeded", "failed", or "refused" and the name of the file refused.
    static std::string said(Outcome outcome, const std::string& message) {
        if (outcome == Outcome::Succeeded) return "succeeded";
        if (outcome == Outcome::FailedOnItsInput) return "failed";
        const std::size_t end = message.rfind(" を作成できません");
        const std::size_t start = message.find_last_of("/\\", end);
        if (end == std::string::npos || start == std::string::npos) return "refused: " + message;
        return "refused " + message.substr(start + 1, end - start - 1);
    }

    TempFolder inputs_;
    std::vector<std::string> sources_;
    std::vector<std::string> outputs_;
};

// The order that once made "qel.dat" no successful run's output: run 0 fails
// and is slow to delete, run 1 is slow to flush, run 2 starts in between.
// The failing run holds BTN.STATIC.BIN until its last name is gone, so run 1
// is kept out; without the locks it would take over run 0's files.
TEST_F(RunInterleaving, FailingRunSlowToDeleteWhileOthersStart) {
    check(
        [](Turns& turns) {
            turns.run_until(0, "remove BTN.PAGES.BIN");
            turns.run_until(1, "flush qel.dat.tmp");
            turns.run_until(2, "open input");
            turns.run_to_end(0);
            turns.run_until(2, "create BTN.STATIC.BIN");
            turns.run_until(1, "rename qel.dat.tmp");
            turns.run_to_end(2);
            turns.run_to_end(1);
        },
        std::vector<std::string>{"failed", "refused BTN.STATIC.BIN", "succeeded"});
}

// Run 1 has written its new file and is slow to flush it; run 2 starts and
// gets as far as it can. Without the locks run 2 would empty run 1's new file
// before run 1 renames it.
TEST_F(RunInterleaving, SucceedingRunSlowToFlushWhileAnotherStarts) {
    check(
        [](Turns& turns) {
            turns.run_until(1, "flush qel.dat.tmp");
            turns.run_until(2, "write qel.dat.tmp");
            turns.run_to_end(1);
            turns.run_to_end(2);
            turns.run_to_end(0);
        },
        std::vector<std::string>{"failed", "succeeded", "refused BTN.STATIC.BIN"});
}

TEST_F(RunInterleaving, RandomOrders) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto seed = random();
        check([seed](Turns& turns) {
            std::mt19937 pick(seed);
            while (!turns.all_done()) turns.grant(pick() % 3);
        });
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace qel
