/*
 * Looks up each page's button sections one page ahead and, for a file held whole, lets two threads
 * answer them from opposite ends. ask() comes first and once, then take() alternates between the
 * two page buffers. Claims are settled by an atomic exchange, while the mutex and condition
 * variable carry page handovers, finished counts, failure and shutdown. A file not held whole is
 * read entirely in the calling thread.
 */
#include "button_loader.h"

namespace qel {

std::optional<std::size_t> SectionClaims::take(bool from_front) {
    std::uint64_t ends = ends_.load(std::memory_order_acquire);
    for (;;) {
        const std::uint64_t front = ends >> 32;
        const std::uint64_t back = ends & 0xFFFFFFFFu;
        if (front >= back) return std::nullopt;
        const std::uint64_t taken = from_front ? front : back - 1;
        const std::uint64_t rest = from_front ? (front + 1) << 32 | back : front << 32 | (back - 1);
        // Both ends change in one exchange, so no section is taken twice. From 0 and 3, a front
        // take gives 0, a back take gives 2, and the next take from either end gives 1 and leaves
        // none. On failure, ends is reloaded and the loop tries again.
        if (ends_.compare_exchange_weak(ends, rest, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            return static_cast<std::size_t>(taken);
    }
}

ButtonLoader::ButtonLoader(StreamedPageFile& file) : file_(file) {
    beside_ = file_.held_whole() && ahead_.beside();
    if (beside_) ahead_.start([this] { read_pages(); });
}

ButtonLoader::~ButtonLoader() {
    if (!beside_) return;
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    // ahead_, destroyed next, waits for the second thread to see it.
}

void ButtonLoader::ask(const std::string& prefix, int limit) {
    find(pages_[next_], prefix, limit);
    hand_over(pages_[next_]);
}

void ButtonLoader::find(Page& page, const std::string& prefix, int limit) {
    page.ids_.clear();
    for (int b = 0; b < limit; ++b) {
        const auto id = file_.find(prefix + std::to_string(b), false);
        // The first absent number ends the list, so sections after a gap are not looked up.
        if (!id) break;
        page.ids_.push_back(*id);
    }
}

void ButtonLoader::hand_over(Page& page) {
    page.shared_ = file_.held_whole();
    if (!page.shared_) return;  // a reading back stays in the caller's thread
    // Only ever grown, so the answers keep their storage from page to page; size() goes by ids_
    // instead.
    if (page.answers_.size() < page.ids_.size()) page.answers_.resize(page.ids_.size());
    {
        const std::lock_guard lock(mutex_);
        // Reset together with the claims, before the page is announced, so that the count covers
        // this page only.
        page.answered_by_second_ = 0;
        page.claims_.reset(static_cast<std::uint32_t>(page.ids_.size()));
        if (!beside_) return;
        ++handed_over_;
    }
    changed_.notify_all();
}

void ButtonLoader::read_pages() {
    try {
        for (std::uint32_t k = 0;; ++k) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return ending_ || handed_over_ > k; });
                if (ending_) return;
            }
            // Pages are handed over alternately, starting with pages_[0], so the k-th one is in
            // pages_[k % 2].
            read_from_front(pages_[k % 2]);
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            failed_ = true;
        }
        // Wakes a finish() that would otherwise wait for answers that will not come.
        changed_.notify_all();
        throw;
    }
}

void ButtonLoader::read_from_front(Page& page) {
    while (const auto i = page.claims_.front()) {
        file_.answer_held(page.ids_[*i], page.answers_[*i]);
        {
            const std::lock_guard lock(mutex_);
            ++page.answered_by_second_;
        }
        changed_.notify_all();
    }
}

void ButtonLoader::finish(Page& page) {
    if (!page.shared_) {
        file_.load(page.ids_, {}, rest_);
        page.rest_ = &rest_;
        return;
    }
    while (const auto i = page.claims_.back()) file_.answer_held(page.ids_[*i], page.answers_[*i]);
    bool failed = false;
    {
        std::unique_lock lock(mutex_);
        // Read after back() has found nothing left, when it can no longer change. If the second
        // thread took 2 of 5 sections, this waits until both are answered, not merely claimed.
        const std::uint32_t taken = page.claims_.taken_from_front();
        changed_.wait(lock, [&] { return failed_ || page.answered_by_second_ >= taken; });
        failed = failed_;
    }
    if (failed) ahead_.wait();  // throws what the second thread threw
}

const ButtonLoader::Page& ButtonLoader::take(const std::string& next_prefix, int next_limit) {
    Page& page = pages_[next_];
    Page& after = pages_[next_ ^ 1];  // the page taken before, done with
    // The page after is handed over before this one is finished, so that
    // the second thread goes on to it as soon as it has read its share here.
    find(after, next_prefix, next_limit);
    hand_over(after);
    next_ ^= 1;
    finish(page);
    return page;
}

}  // namespace qel
