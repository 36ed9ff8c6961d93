#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "background_task.h"
#include "streamed_page_file.h"

namespace qel {

// Reads back the button sections of one page after another. For a page file
// held whole, most of a page's sections are read while the page before is
// taken: reading them back is most of a run's processor time there.
class ButtonLoader {
  public:
    explicit ButtonLoader(StreamedPageFile& file) : file_(file) {}

    // The answers of a page's button sections, in the order asked.
    class Page {
      public:
        std::size_t size() const { return ids_.size(); }
        StreamedPageFile::SectionId id(std::size_t i) const { return ids_[i]; }
        const SectionAnswers& operator[](std::size_t i) const {
            return i < split_ ? ahead_[i] : (*rest_)[i - split_];
        }

      private:
        friend class ButtonLoader;
        std::vector<StreamedPageFile::SectionId> ids_;
        std::size_t split_ = 0;  // ids_[0, split_) read beside the page before
        LoadedSections ahead_;
        const LoadedSections* rest_ = nullptr;  // the loader's, read when the page is taken
    };

    // The first page's sections: prefix0, prefix1, ... up to the first absent
    // one, at most `limit`. Starts reading them beside the caller.
    void ask(const std::string& prefix, int limit);
    // The page asked for last, whole, valid until the next take(); the page
    // after it is asked for as ask() asks, whether or not it is ever taken.
    const Page& take(const std::string& next_prefix, int next_limit);

  private:
    StreamedPageFile& file_;
    Page pages_[2];
    // The rest of the page taken, whichever page it is: the answers of only
    // one page are held for a file read back (a page's answers may take
    // megabytes there, its values up to their cut).
    LoadedSections rest_;
    int next_ = 0;  // the page ask() fills
    // Last: destroyed first, it waits for a reading in hand.
    BackgroundTask ahead_;
};

}  // namespace qel
