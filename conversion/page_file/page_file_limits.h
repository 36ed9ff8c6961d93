#pragma once
// Every limit of a page file as the platform's INI functions and the old
// program read it, in one place.

#include <cstddef>
#include <cstdint>

namespace qel {

// Sections are numbered 0 to 50 inclusive: the static page's buttons, the
// numbered pages, and each page's buttons.
constexpr int kMaxStaticButtons = 51;
constexpr int kMaxPages = 51;
constexpr int kMaxButtonsPerPage = 51;

// How many distinct section names a conversion can ask for: "Static", its
// buttons, the numbered pages and each page's buttons. None is longer than
// kLongestAskedName bytes ("StaticButton50", "Page50Button50").
constexpr std::size_t kAskedSectionNames =
    1 + kMaxStaticButtons + kMaxPages + std::size_t{kMaxPages} * kMaxButtonsPerPage;
constexpr std::size_t kLongestAskedName = 14;

// Largest value the platform's INI functions hand back, and the size of
// the buffer the key names of one section are fetched into.
constexpr std::size_t kMaxValueBytes = 2047;
constexpr std::size_t kKeyListBufferBytes = 16384;

// A button section supplies its fields from its first 21 keys, by position;
// the key at kUnreadButtonPosition is never read.
constexpr std::size_t kButtonKeys = 21;
constexpr std::size_t kUnreadButtonPosition = 18;

// A section or key name is held as at most its first kKeptNameBytes bytes and
// its length: a name can be hundreds of megabytes long, and no answer needs
// more of it than that (a longer one is read back from the file when it must
// be compared whole).
constexpr std::size_t kKeptNameBytes = 256;

// Largest page file the reader accepts; a legal page file is far smaller.
constexpr std::uint64_t kMaxPageFileBytes = 1ull << 30;

}  // namespace qel
