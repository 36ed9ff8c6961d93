// convert-run PAGEFILE DIR: the conversion run alone, as the window runs it,
// in a process of its own; the console tool's convert also reads the page
// file once more for its findings, which this leaves out.

#include <cstdio>
#include <exception>

#include "conversion_run.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: convert-run PAGEFILE DIR\n");
        return 2;
    }
    try {
        qel::run_conversion(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "convert-run: %s\n", e.what());
        return 1;
    }
    return 0;
}
