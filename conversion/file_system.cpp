#include "file_system.h"

#include <array>

#include "conversion_error.h"

namespace qel {

void RunFile::append(RunFile& from) {
    from.seek(0);
    std::array<char, 1 << 16> buffer;
    while (const std::size_t n = from.read(buffer.data(), buffer.size()))
        write(std::string_view(buffer.data(), n));
}

std::string read_whole_file(InputFile& file, std::uint64_t limit) {
    if (file.size() > limit) throw FileTooLarge(file.path(), limit);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.size()));
    std::array<char, 1 << 16> buffer;
    // The file may grow after it was opened: the limit holds for what is read.
    while (const std::size_t n = file.read(buffer.data(), buffer.size())) {
        if (bytes.size() + n > limit) throw FileTooLarge(file.path(), limit);
        bytes.append(buffer.data(), n);
    }
    return bytes;
}

}  // namespace qel
