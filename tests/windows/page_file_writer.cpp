// A second program at a page file, for the tests of the run's share mode:
//   hold PATH   opens PATH for writing (sharing reading and writing, as an
//               editor does), says "held" on standard output and keeps it
//               open until its standard input ends
//   try PATH    tries to open PATH for writing: exit 0 when it could, 32
//               (ERROR_SHARING_VIOLATION) when another handle refuses it
// Any other failure exits 1.

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) return 1;
    const HANDLE file = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : 1;
    if (std::strcmp(argv[1], "hold") == 0) {
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        char buffer[64];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
    }
    CloseHandle(file);
    return 0;
}
