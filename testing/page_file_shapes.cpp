#include "page_file_shapes.h"

#include <charconv>
#include <cstdint>
#include <random>

namespace qel::bench {
namespace {

constexpr int kButtons = 51;
constexpr int kPages = 51;

class Generator {
  public:
    Generator(std::size_t min_text, std::size_t max_text) : min_(min_text), max_(max_text) {}

    std::string text() {
        // Shift-JIS pairs and ASCII, as real captions and paths mix them.
        const std::size_t n = std::uniform_int_distribution<std::size_t>(min_, max_)(random_);
        std::string s;
        while (s.size() < n) {
            if (random_() % 3 == 0 && s.size() + 2 <= n) {
                // Katakana 83 40 to 83 96; 83 7F is no character.
                const auto trail = static_cast<char>(0x40 + random_() % 0x56);
                s.push_back('\x83');
                s.push_back(trail == '\x7f' ? '\x80' : trail);
            } else {
                s.push_back(static_cast<char>('a' + random_() % 26));
            }
        }
        return s;
    }
    std::string number() { return std::to_string(random_() % 100000); }

    std::string button(const std::string& section) {
        static constexpr bool kIsText[21] = {false, false, true,  true,  true,  true,  true,
                                             false, true,  false, false, false, true,  false,
                                             false, false, false, false, false, false, true};
        std::string s = "[" + section + "]\r\n";
        for (int k = 0; k < 21; ++k)
            s += "Key" + std::to_string(k) + "=" + (kIsText[k] ? text() : number()) + "\r\n";
        return s;
    }

    std::string page_file(int pages) {
        std::string s = "[Static]\r\nPageName=" + text() + "\r\n";
        for (int b = 0; b < kButtons; ++b) s += button("StaticButton" + std::to_string(b));
        for (int p = 0; p < pages; ++p) {
            s += "[Page" + std::to_string(p) + "]\r\nPageName=" + text() + "\r\n";
            for (int b = 0; b < kButtons; ++b)
                s += button("Page" + std::to_string(p) + "Button" + std::to_string(b));
        }
        return s;
    }

  private:
    std::size_t min_;
    std::size_t max_;
    std::mt19937 random_{20261215};
};

}  // namespace

std::string make_page_file(const std::string& shape) {
    if (shape == "max") return Generator(5, 60).page_file(kPages);
    if (shape == "huge") return Generator(1536, 3072).page_file(kPages);
    if (shape == "huge-2x") return Generator(3072, 6144).page_file(kPages);
    if (shape == "huge-6.5x") return Generator(9984, 19968).page_file(kPages);
    if (shape.starts_with("sections-")) {
        const int sections = std::stoi(shape.substr(9));
        std::string s;
        for (int i = 0; i < sections; ++i) s += "[Page" + std::to_string(i) + "]\r\nPageName=p\r\n";
        return s;
    }
    if (shape.starts_with("orphans-")) {
        const int sections = std::stoi(shape.substr(8));
        std::string s = "[Static]\r\nPageName=s\r\n";
        for (int i = 0; i < sections; ++i)
            s += "[Page" + std::to_string(60 + i) + "Button0]\r\na=1\r\n";
        return s;
    }
    if (shape.starts_with("scaling-")) {
        const char* const first = shape.data() + 8;
        const char* const last = shape.data() + shape.size();
        int pages = -1;
        const auto [end, error] = std::from_chars(first, last, pages);
        if (error == std::errc() && end == last && end != first && pages >= 0 && pages <= kPages)
            return Generator(5, 60).page_file(pages);
    }
    return {};
}

namespace {

void write(std::ostream& out, std::string_view bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_giant_header(std::ostream& out) {
    write(out, "[Static]\r\nPageName=s\r\n[");
    const std::string block(1 << 20, 'h');
    for (int i = 0; i < 200; ++i) write(out, std::string_view(block).substr(0, 1000000));
    write(out, "]\r\nk=v\r\n");
}

void write_key_names(std::ostream& out) {
    const std::string key(740, 'K');
    std::string button;
    button += key + "=" + std::string(2100, 'v') + "\r\n";
    for (int k = 1; k < 21; ++k) button += key + "=" + std::to_string(k % 10) + "\r\n";
    write(out, "[Static]\r\nPageName=s\r\n");
    for (int b = 0; b < kButtons; ++b) {
        write(out, "[StaticButton" + std::to_string(b) + "]\r\n");
        write(out, button);
    }
    for (int p = 0; p < kPages; ++p) {
        write(out, "[Page" + std::to_string(p) + "]\r\nPageName=p\r\n");
        for (int b = 0; b < kButtons; ++b) {
            write(out, "[Page" + std::to_string(p) + "Button" + std::to_string(b) + "]\r\n");
            write(out, button);
        }
    }
}

void write_long_orphans(std::ostream& out) {
    write(out, "[Static]\r\nPageName=s\r\n");
    std::string piece;
    for (std::uint64_t i = 0; i < 1000000; ++i) {
        piece += "[Page" + std::to_string(10000000000000000000ull + i) + "Button0]\r\na=1\r\n";
        if (piece.size() > (1 << 20)) {
            write(out, piece);
            piece.clear();
        }
    }
    write(out, piece);
}

// Writes `bytes` bytes of `fill`, a mebibyte at a time.
void write_run(std::ostream& out, char fill, std::uint64_t bytes) {
    const std::string block(1 << 20, fill);
    for (; bytes >= block.size(); bytes -= block.size()) write(out, block);
    write(out, std::string_view(block).substr(0, static_cast<std::size_t>(bytes)));
}

void write_giant_section(std::ostream& out) {
    // A comment of 50 MB before the first header, which nothing lists.
    write(out, ";");
    write_run(out, 'c', 50000000);
    write(out, "\r\n[Static]\r\nPageName=s\r\n[Page0]\r\nPageName=");
    write_run(out, 'p', 100000000);
    write(out, "\r\n[Page0Button0]\r\n");
    for (int k = 0; k < 21; ++k) {
        // A char first: GCC 12 warns of an overlap that is not there in
        // "k" + std::to_string(k).
        write(out, 'k' + std::to_string(k) + '=');
        if (k == 2)
            write_run(out, 'v', 300000000);
        else
            write(out, std::to_string(k));
        write(out, "\r\n");
    }
    std::string lines;
    for (int k = 21; k < 1000000; ++k) {
        lines += 'k';
        lines += std::to_string(k);
        lines += "=v\r\n";
        if (lines.size() > (1 << 20)) {
            write(out, lines);
            lines.clear();
        }
    }
    write(out, lines);
}

// Shift-JIS as UTF-16: ASCII as itself, the katakana the generator writes
// (83 40 to 83 96) as U+30A1 onwards.
std::string utf16le_of(std::string_view sjis) {
    std::string out;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        auto c = static_cast<unsigned char>(sjis[i]);
        unsigned unit = c;
        if (c == 0x83 && i + 1 < sjis.size()) {
            const auto trail = static_cast<unsigned char>(sjis[++i]);
            unit = 0x30A1 + (trail - 0x40);
        }
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

void write_utf16(std::ostream& out) {
    constexpr std::uint64_t kBytes = 500000000;
    // The notes are a section of their own, which no conversion reads.
    std::string start = "\xFF\xFE" + utf16le_of(Generator(5, 60).page_file(kPages) + "[Notes]\r\n");
    std::uint64_t written = start.size();
    write(out, start);
    // ";ページ…" lines: comments, decoded and skipped.
    std::string line = utf16le_of(";");
    for (int i = 0; i < 1000; ++i) line += "\xDA\x30\xFC\x30\xB8\x30";  // ページ
    line += utf16le_of("\r\n");
    std::string lines;
    while (lines.size() < (1 << 20)) lines += line;
    while (written + lines.size() <= kBytes) {
        write(out, lines);
        written += lines.size();
    }
    while (written + line.size() <= kBytes) {
        write(out, line);
        written += line.size();
    }
}

// Lines of one section header each, as many as fit the largest page file
// the reader takes after `start`: `next(line)` sets the next line.
template <typename Next>
void write_header_lines(std::ostream& out, const std::string& start, Next&& next) {
    constexpr std::uint64_t kBytes = (std::uint64_t{1} << 30) - (1 << 20);
    write(out, start);
    std::uint64_t written = start.size();
    std::string piece;
    std::string line;
    for (;;) {
        next(line);
        if (written + piece.size() + line.size() > kBytes) break;
        piece += line;
        if (piece.size() > (1 << 20)) {
            write(out, piece);
            written += piece.size();
            piece.clear();
        }
    }
    write(out, piece);
}

// "max", then a section header line of a distinct short name after another
// ("[0]" to "[zzzzz]", numbers in base 36).
void write_tiny_sections(std::ostream& out) {
    std::uint64_t n = 0;
    write_header_lines(out, Generator(5, 60).page_file(kPages), [&](std::string& line) {
        char name[16];
        int size = 0;
        for (std::uint64_t v = n++; size == 0 || v > 0; v /= 36)
            name[size++] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        line = "[";
        line.append(name, static_cast<std::size_t>(size));
        line += "]\n";
    });
}

// The most a run indexes one by one, and the most memory it takes: static
// button sections numbered at random with nine digits, each with a key (so
// that each is reported, and first sorted with the others), as many as the
// index takes and then more. Their names share only "StaticButton": about ten
// bytes of each are kept.
void write_random_over_50(std::ostream& out) {
    std::mt19937 random(22);
    write_header_lines(out, "[Static]\r\nPageName=s\r\n", [&](std::string& line) {
        line = "[StaticButton" + std::to_string(100000000 + random() % 900000000) + "]\r\na=1\r\n";
    });
}

}  // namespace

bool write_giant_page_file(const std::string& shape, std::ostream& out) {
    if (shape == "giant-header") {
        write_giant_header(out);
    } else if (shape == "key-names") {
        write_key_names(out);
    } else if (shape == "long-orphans") {
        write_long_orphans(out);
    } else if (shape == "utf16") {
        write_utf16(out);
    } else if (shape == "giant-section") {
        write_giant_section(out);
    } else if (shape == "tiny-sections") {
        write_tiny_sections(out);
    } else if (shape == "tiny-repeated") {
        write_header_lines(out, Generator(5, 60).page_file(kPages),
                           [](std::string& line) { line = "[Page0]\n"; });
    } else if (shape == "random-over-50") {
        write_random_over_50(out);
    } else {
        return false;
    }
    return true;
}

}  // namespace qel::bench
