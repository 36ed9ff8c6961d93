// Benchmark only: converts a page file the way the old program read it, one
// GetPrivateProfileStringA call per key, so the two can be timed side by side.
// old-way-convert PAGEFILE OUTDIR

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "page_file_reader.h"
#include "profile_integer.h"

namespace {

std::string value(const std::string& file, const std::string& section, const std::string& key) {
    char buffer[2048];
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer,
                                             sizeof buffer, file.c_str());
    return std::string(buffer, n);
}

// Mirrors the reader's position table by going through it: the text is
// rebuilt as a one-section page file from values fetched one call each.
bool read_button(const std::string& file, const std::string& section, qel::ButtonRecord& record) {
    std::vector<char> names(16384);
    const DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", names.data(),
                                             static_cast<DWORD>(names.size()), file.c_str());
    std::string rebuilt = "[s]\n";
    bool any = false;
    for (DWORD i = 0; i < n && names[i];) {
        const std::string key(names.data() + i);
        i += static_cast<DWORD>(key.size()) + 1;
        rebuilt += key + "=\"" + value(file, section, key) + "\"\n";
        any = true;
    }
    return any && qel::PageFileReader(rebuilt).read_button("s", record);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: old-way-convert PAGEFILE OUTDIR\n");
        return 2;
    }
    const std::string file = argv[1];
    qel::MemoryOutputStream out;
    qel::ChunkWriter writer(out);
    writer.write_header();
    std::uint32_t size = writer.begin_page(value(file, "Static", "PageName"));
    int buttons = 0;
    for (int n = 0; n < 51; ++n) {
        qel::ButtonRecord r;
        if (!read_button(file, "StaticButton" + std::to_string(n), r)) break;
        size += 8 + writer.write_button(r);
        ++buttons;
    }
    writer.end_page(size);
    for (int p = 0; p < 51; ++p) {
        const std::string name = value(file, "Page" + std::to_string(p), "PageName");
        if (name.empty()) break;
        size = writer.begin_page(name);
        for (int b = 0; b < 51; ++b) {
            qel::ButtonRecord r;
            if (!read_button(file, "Page" + std::to_string(p) + "Button" + std::to_string(b), r))
                break;
            size += 8 + writer.write_button(r);
            ++buttons;
        }
        writer.end_page(size);
    }
    std::ofstream(std::string(argv[2]) + "\\qel.dat", std::ios::binary) << out.bytes();
    std::printf("%d buttons, %zu bytes\n", buttons, out.bytes().size());
    return 0;
}
