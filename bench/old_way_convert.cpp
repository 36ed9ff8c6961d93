// Benchmark only: converts a page file the way the old program read it, one
// GetPrivateProfileStringA call per key, so the two can be timed side by side.
// old-way-convert PAGEFILE OUTDIR

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "page_file_reader.h"
#include "page_loop.h"

namespace {

std::string value(const std::string& file, const std::string& section, const std::string& key) {
    char buffer[2048];
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer,
                                             sizeof buffer, file.c_str());
    return std::string(buffer, n);
}

// One call per key for the key list and for every value; the values are
// put back into a one-section text so the reader's position table maps them.
class OldWaySource final : public qel::PageSource {
  public:
    explicit OldWaySource(std::string file) : file_(std::move(file)) {}

    std::string page_name(std::string_view section) override {
        return value(file_, std::string(section), "PageName");
    }

    void read_buttons(std::span<const std::string> sections,
                      std::vector<qel::ButtonView>& buttons) override {
        buttons.clear();
        readers_.clear();
        for (const auto& section : sections) {
            std::vector<char> names(16384);
            const DWORD n =
                GetPrivateProfileStringA(section.c_str(), nullptr, "", names.data(),
                                         static_cast<DWORD>(names.size()), file_.c_str());
            std::string rebuilt = "[s]\n";
            bool any = false;
            for (DWORD i = 0; i < n && names[i];) {
                const std::string key(names.data() + i);
                i += static_cast<DWORD>(key.size()) + 1;
                rebuilt += key + "=\"" + value(file_, section, key) + "\"\n";
                any = true;
            }
            if (!any) break;
            readers_.push_back(std::make_unique<qel::PageFileReader>(rebuilt));
            qel::ButtonView button;
            if (!readers_.back()->read_button("s", button)) break;
            buttons.push_back(button);
        }
    }

  private:
    std::string file_;
    std::vector<std::unique_ptr<qel::PageFileReader>> readers_;  // the buttons' texts live here
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: old-way-convert PAGEFILE OUTDIR\n");
        return 2;
    }
    OldWaySource source(argv[1]);
    qel::MemoryOutputStream out;
    qel::StreamPageSink sink(out);
    qel::ChunkWriter(out).write_header();
    const auto counts = qel::convert_pages(source, sink);
    std::ofstream(std::string(argv[2]) + "\\qel.dat", std::ios::binary) << out.bytes();
    std::printf("%d buttons, %zu bytes\n", counts.buttons, out.bytes().size());
    return 0;
}
