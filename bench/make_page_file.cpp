// make-page-file SHAPE OUT: writes a benchmark page file (see page_file_shapes.h).

#include <fstream>
#include <iostream>

#include "page_file_shapes.h"

// Tries the shape as a giant page file written straight to OUT, and otherwise builds the bytes in
// memory first; exits with 2 on bad usage or an unknown shape, 1 when writing fails.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make-page-file SHAPE OUT (shapes: bench/page_file_shapes.h)\n";
        return 2;
    }
    {
        // The block closes this stream before OUT is opened again below.
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        if (qel::bench::write_giant_page_file(argv[1], out)) return out ? 0 : 1;
    }
    const std::string bytes = qel::bench::make_page_file(argv[1]);
    if (bytes.empty()) {
        std::cerr << "make-page-file: unknown shape " << argv[1] << "\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
