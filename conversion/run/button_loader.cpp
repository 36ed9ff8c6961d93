#include "button_loader.h"

#include <span>

namespace qel {
namespace {

// Of a page's sections, the share read beside the page before; the calling
// thread reads the rest and takes the page. Measured on max: at 60 % the
// calling thread waits for the other about 0.9 ms in all, at 70 % 5-7 ms;
// the second thread took about a fifth longer for a section than the
// calling thread.
constexpr std::size_t kAheadPercent = 60;

}  // namespace

void ButtonLoader::ask(const std::string& prefix, int limit) {
    Page& page = pages_[next_];
    page.ids_.clear();
    for (int b = 0; b < limit; ++b) {
        const auto id = file_.find(prefix + std::to_string(b), false);
        if (!id) break;
        page.ids_.push_back(*id);
    }
    page.split_ = 0;
    if (!file_.held_whole()) return;  // a reading back stays in the caller's thread
    page.split_ = page.ids_.size() * kAheadPercent / 100;
    ahead_.start(
        [this, &page] { file_.load(std::span(page.ids_).first(page.split_), {}, page.ahead_); });
}

const ButtonLoader::Page& ButtonLoader::take(const std::string& next_prefix, int next_limit) {
    ahead_.wait();
    Page& page = pages_[next_];
    next_ ^= 1;
    ask(next_prefix, next_limit);
    file_.load(std::span(page.ids_).subspan(page.split_), {}, rest_);
    page.rest_ = &rest_;
    return page;
}

}  // namespace qel
