// A task done beside the caller: what it throws reaches the caller, the next
// one never starts over a failure, tasks run in order, and the task in hand
// is waited for before anything it uses goes.

#include "background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace qel {
namespace {

TEST(BackgroundTask, WhatATaskThrowsIsThrownByTheNextWaitOrStart) {
    const auto failing = [] { throw std::runtime_error("disk full"); };
    struct Case {
        const char* then;
        void (*next)(BackgroundTask&, bool& ran);
    } cases[] = {
        {"wait", [](BackgroundTask& t, bool&) { t.wait(); }},
        {"start", [](BackgroundTask& t, bool& ran) { t.start([&ran] { ran = true; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then);
        BackgroundTask task;
        bool ran = false;
        task.start(failing);
        try {
            c.next(task, ran);
            ADD_FAILURE() << "the failure was lost";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "disk full");
        }
        task.wait();  // thrown once only
        EXPECT_FALSE(ran) << "a task started over the failure of the one before";
    }
}

TEST(BackgroundTask, TasksRunInOrderNoneLost) {
    BackgroundTask task;
    std::string order;
    for (char c = 'a'; c <= 'z'; ++c) task.start([&order, c] { order.push_back(c); });
    task.wait();
    EXPECT_EQ(order, "abcdefghijklmnopqrstuvwxyz");
}

// The task may use anything its caller declared before it: destroyed, it
// waits for the task rather than leaving it to run on into freed memory.
TEST(BackgroundTask, IsWaitedForWhenDestroyed) {
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::thread releaser;
    {
        BackgroundTask task;
        task.start([&] {
            while (!go.load()) std::this_thread::yield();
            done = true;
        });
        releaser = std::thread([&] { go = true; });
    }
    EXPECT_TRUE(done.load());
    releaser.join();
}

// done() answers without waiting: what a caller asks before it hands over
// more work, to learn whether that would wait.
TEST(BackgroundTask, DoneTellsWhetherAWaitWouldWait) {
    BackgroundTask task;
    EXPECT_TRUE(task.done()) << "nothing in hand";
    std::atomic<bool> go{false};
    std::atomic<bool> ended{false};
    task.start([&] {
        while (!go.load()) std::this_thread::yield();
        ended = true;
    });
    EXPECT_FALSE(task.done()) << "the task is still held up";
    go = true;
    while (!task.done()) std::this_thread::yield();
    EXPECT_TRUE(ended.load());
    task.wait();
    EXPECT_TRUE(task.done());
}

}  // namespace
}  // namespace qel
