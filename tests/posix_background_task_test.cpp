// A signal that asks the run to stop is taken by the thread that reads the
// page file, which looks for the request before each read: never by a
// thread working beside it, and the caller's own signals stay as they were.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include "background_task.h"

namespace qel {
namespace {

bool holds(int signal) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

TEST(BackgroundTaskSignals, StopSignalsGoToTheCallerNotTheTask) {
    ASSERT_FALSE(holds(SIGINT));
    BackgroundTask task;
    bool held_in_task[3] = {};
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    task.start([&] {
        for (int i = 0; i < 3; ++i) held_in_task[i] = holds(signals[i]);
    });
    task.wait();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(held_in_task[i]) << "signal " << signals[i];
        EXPECT_FALSE(holds(signals[i])) << "signal " << signals[i];
    }
}

}  // namespace
}  // namespace qel
