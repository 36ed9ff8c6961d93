// A page's sections shared between two threads, each taking them from its
// own end: every section is read once, by one of them, whatever the timing.

#include "button_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qel {
namespace {

TEST(SectionClaims, EverySectionIsTakenOnceFromEitherEnd) {
    for (const std::uint32_t count : {0u, 1u, 2u, 3u, 51u, 100000u}) {
        SCOPED_TRACE(count);
        SectionClaims claims;
        claims.reset(count);
        std::vector<int> front_took(count);
        std::vector<int> back_took(count);
        // Both start together, so that they meet somewhere inside.
        std::atomic<bool> go{false};
        std::thread front([&] {
            while (!go.load()) std::this_thread::yield();
            while (const auto i = claims.front()) ++front_took.at(*i);
        });
        go = true;
        while (const auto i = claims.back()) ++back_took.at(*i);
        front.join();
        std::size_t missed = 0;
        std::size_t twice = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const int took = front_took[i] + back_took[i];
            missed += took == 0;
            twice += took > 1;
        }
        EXPECT_EQ(missed, 0u);
        EXPECT_EQ(twice, 0u);
        EXPECT_FALSE(claims.front());
        EXPECT_FALSE(claims.back());
    }
}

}  // namespace
}  // namespace qel
