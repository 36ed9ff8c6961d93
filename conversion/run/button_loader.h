#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "background_task.h"
#include "streamed_page_file.h"

namespace qel {

// A page's sections, taken one at a time from either end until the two ends
// meet: the second thread from the front, the calling thread from the back.
// However the work divides, neither waits for the other longer than one
// section takes.
class SectionClaims {
  public:
    // `count` sections, none taken yet. What was written before is seen by
    // whoever takes one of them.
    void reset(std::uint32_t count) { ends_.store(count, std::memory_order_release); }
    // The next section from the front, or none when all are taken.
    std::optional<std::size_t> front() { return take(true); }
    // The next section from the back, or none when all are taken.
    std::optional<std::size_t> back() { return take(false); }
    // How many were taken from the front; final once none is left.
    std::uint32_t taken_from_front() const {
        return static_cast<std::uint32_t>(ends_.load(std::memory_order_acquire) >> 32);
    }

  private:
    std::optional<std::size_t> take(bool from_front);

    std::atomic<std::uint64_t> ends_{0};  // front << 32 | back: the sections not taken
};

// Reads back the button sections of one page after another. For a page file
// held whole, a second thread reads page after page, each as soon as the
// calling thread has looked up its sections, and the calling thread reads
// what is left of a page once it takes it: reading them back is most of a
// run's processor time there. The second thread sleeps only when it is a
// page ahead, so the calling thread never waits for it to wake.
class ButtonLoader {
  public:
    explicit ButtonLoader(StreamedPageFile& file);
    ButtonLoader(const ButtonLoader&) = delete;
    ButtonLoader& operator=(const ButtonLoader&) = delete;
    ~ButtonLoader();

    // The answers of a page's button sections, in the order asked.
    class Page {
      public:
        std::size_t size() const { return ids_.size(); }
        StreamedPageFile::SectionId id(std::size_t i) const { return ids_[i]; }
        const SectionAnswers& operator[](std::size_t i) const {
            return shared_ ? answers_[i] : (*rest_)[i];
        }

      private:
        friend class ButtonLoader;
        std::vector<StreamedPageFile::SectionId> ids_;
        bool shared_ = false;                   // a file held whole: answered into answers_
        std::vector<SectionAnswers> answers_;   // then, by place; kept from page to page
        SectionClaims claims_;                  // ... which are taken
        std::uint32_t answered_by_second_ = 0;  // ... how many of those it read (mutex_)
        const LoadedSections* rest_ = nullptr;  // else the loader's, read when the page is taken
    };

    // The first page's sections: prefix0, prefix1, ... up to the first absent
    // one, at most `limit`. Starts reading them beside the caller.
    void ask(const std::string& prefix, int limit);
    // The page asked for last, whole, valid until the next take(); the page
    // after it is asked for as ask() asks, whether or not it is ever taken.
    const Page& take(const std::string& next_prefix, int next_limit);

  private:
    // The page's sections: prefix0, prefix1, ... up to the first absent one.
    void find(Page& page, const std::string& prefix, int limit);
    // Hands the page over to be read: to the second thread for a file held whole.
    void hand_over(Page& page);
    // Reads what the second thread left of the page and waits for what it took.
    void finish(Page& page);
    // The second thread: page after page, as they are handed over.
    void read_pages();
    void read_from_front(Page& page);

    StreamedPageFile& file_;
    Page pages_[2];
    // A file read back has its pages read in the calling thread, whichever
    // page it is: the answers of only one page are held (a page's answers
    // may take megabytes there, its values up to their cut).
    LoadedSections rest_;
    int next_ = 0;         // the page ask() fills
    bool beside_ = false;  // the second thread reads pages
    // What the two threads wait for, under a mutex: not waits on atomics,
    // which one platform's library (mingw-w64's, GCC 12) left unwoken.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t handed_over_ = 0;  // pages handed to the second thread
    bool ending_ = false;
    bool failed_ = false;  // it threw: what it threw waits in ahead_
    // Last: destroyed first, it waits for the second thread to end.
    BackgroundTask ahead_;
};

}  // namespace qel
