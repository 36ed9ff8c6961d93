// Benchmark only: converts a page file the way the old program read it, one
// GetPrivateProfileStringA call per key, so the two can be timed side by side.
// old-way-convert PAGEFILE OUTDIR

#include <windows.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "button_section.h"
#include "data_file_writer.h"
#include "memory_output_stream.h"
#include "page_file_limits.h"
#include "whole_section.h"

namespace {

std::string value(const std::string& file, const std::string& section, const std::string& key) {
    char buffer[2048];
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer,
                                             sizeof buffer, file.c_str());
    return std::string(buffer, n);
}

// One call per key for the key list and for every value; the values, quoted
// so that the platform's answer is taken as it stands, are handed to the
// same position table the run uses.
class OldWayReader {
  public:
    explicit OldWayReader(std::string file) : file_(std::move(file)) {}

    std::string page_name(const std::string& section) const {
        return value(file_, section, "PageName");
    }

    // The page's buttons up to the first absent one; their texts live until the next call.
    std::vector<qel::ButtonRecord> buttons(const std::string& prefix, int limit) {
        texts_.clear();
        std::vector<qel::ButtonRecord> out;
        for (int b = 0; b < limit; ++b) {
            const std::string section = prefix + std::to_string(b);
            std::vector<char> names(16384);
            const DWORD n =
                GetPrivateProfileStringA(section.c_str(), nullptr, "", names.data(),
                                         static_cast<DWORD>(names.size()), file_.c_str());
            std::vector<qel::ProfileSection::Entry> entries;
            for (DWORD i = 0; i < n && names[i];) {
                const std::string& key = texts_.emplace_back(names.data() + i);
                i += static_cast<DWORD>(key.size()) + 1;
                std::string& v = texts_.emplace_back(1, '"');
                v += value(file_, section, key);
                v += '"';
                entries.push_back({key, v, true});
            }
            qel::ButtonRecord button;
            if (!qel::read_button_section(qel::ProfileSection(std::move(entries)), button)) break;
            out.push_back(button);
        }
        return out;
    }

  private:
    std::string file_;
    std::deque<std::string> texts_;  // a deque: the views into it stay valid as it grows
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: old-way-convert PAGEFILE OUTDIR\n");
        return 2;
    }
    OldWayReader reader(argv[1]);
    qel::MemoryOutputStream out;
    qel::ChunkWriter writer(out);
    writer.write_header();
    int buttons = 0;
    const auto page = [&](const std::string& name, const std::string& prefix, int limit) {
        const auto list = reader.buttons(prefix, limit);
        writer.write_page(name, list);
        buttons += static_cast<int>(list.size());
    };
    page(reader.page_name("Static"), "StaticButton", qel::kMaxStaticButtons);
    for (int p = 0; p < qel::kMaxPages; ++p) {
        const std::string section = "Page" + std::to_string(p);
        const std::string name = reader.page_name(section);
        if (name.empty()) break;
        page(name, section + "Button", qel::kMaxButtonsPerPage);
    }
    std::ofstream(std::string(argv[2]) + "\\qel.dat", std::ios::binary) << out.bytes();
    std::printf("%d buttons, %zu bytes\n", buttons, out.bytes().size());
    return 0;
}
