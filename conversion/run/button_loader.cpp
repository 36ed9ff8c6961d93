#include "button_loader.h"

namespace qel {

std::optional<std::size_t> SectionClaims::take(bool from_front) {
    std::uint64_t ends = ends_.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint64_t front = ends >> 32;
        const std::uint64_t back = ends & 0xFFFFFFFFu;
        if (front >= back) return std::nullopt;
        const std::uint64_t taken = from_front ? front : back - 1;
        const std::uint64_t rest = from_front ? (front + 1) << 32 | back : front << 32 | (back - 1);
        if (ends_.compare_exchange_weak(ends, rest, std::memory_order_relaxed))
            return static_cast<std::size_t>(taken);
    }
}

void ButtonLoader::ask(const std::string& prefix, int limit) {
    find(pages_[next_], prefix, limit);
    start(pages_[next_]);
}

void ButtonLoader::find(Page& page, const std::string& prefix, int limit) {
    page.ids_.clear();
    for (int b = 0; b < limit; ++b) {
        const auto id = file_.find(prefix + std::to_string(b), false);
        if (!id) break;
        page.ids_.push_back(*id);
    }
}

void ButtonLoader::start(Page& page) {
    page.shared_ = file_.held_whole();
    if (!page.shared_) return;  // a reading back stays in the caller's thread
    if (page.answers_.size() < page.ids_.size()) page.answers_.resize(page.ids_.size());
    page.claims_.reset(static_cast<std::uint32_t>(page.ids_.size()));
    ahead_.start([this, &page] {
        while (const auto i = page.claims_.front())
            file_.answer_held(page.ids_[*i], page.answers_[*i]);
    });
}

const ButtonLoader::Page& ButtonLoader::take(const std::string& next_prefix, int next_limit) {
    Page& page = pages_[next_];
    Page& after = pages_[next_ ^ 1];  // the page taken before, done with
    // The page after is looked up while the second thread still reads this
    // one, so that it starts on it as soon as this one is read.
    find(after, next_prefix, next_limit);
    if (page.shared_)
        while (const auto i = page.claims_.back())
            file_.answer_held(page.ids_[*i], page.answers_[*i]);
    ahead_.wait();  // the section the second thread took last is read
    next_ ^= 1;
    start(after);
    if (!page.shared_) {
        file_.load(page.ids_, {}, rest_);
        page.rest_ = &rest_;
    }
    return page;
}

}  // namespace qel
