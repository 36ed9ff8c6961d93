// A page's sections shared between two threads, each taking them from its
// own end: every section is read once, by one of them, whatever the timing;
// and the thread that reads pages ahead ends wherever the pages stop.

#include "button_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "file_system.h"
#include "streamed_page_file.h"
#include "test_support.h"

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

// Three pages of 30 buttons, each button's first value naming it.
std::string three_pages() {
    std::string text;
    for (int p = 0; p < 3; ++p)
        for (int b = 0; b < 30; ++b) {
            auto values = test::sample_button_values(b);
            values[0] = "p" + std::to_string(p) + "b" + std::to_string(b);
            text += test::button_section("Page" + std::to_string(p) + "Button" + std::to_string(b),
                                         values);
        }
    return text;
}

// Taken after zero to three pages, the loader is let go while its second
// thread reads the page asked for last or waits for the next: it ends, and
// every page taken holds each of its sections' own answers.
TEST(ButtonLoader, PagesTakenAreWholeAndItEndsWhereverTheyStop) {
    MemoryInputFile file("pages.qpd", three_pages());
    StreamedPageFile reader(file);
    ASSERT_TRUE(reader.held_whole());
    for (int taken = 0; taken <= 3; ++taken) {
        for (int round = 0; round < 20; ++round) {
            ButtonLoader loader(reader);
            loader.ask("Page0Button", 51);
            for (int p = 0; p < taken; ++p) {
                const auto& page = loader.take("Page" + std::to_string(p + 1) + "Button", 51);
                ASSERT_EQ(page.size(), 30u);
                for (std::size_t b = 0; b < page.size(); ++b)
                    ASSERT_EQ(page[b].value("k0"),
                              "p" + std::to_string(p) + "b" + std::to_string(b));
            }
        }
    }
}

}  // namespace
}  // namespace qel
