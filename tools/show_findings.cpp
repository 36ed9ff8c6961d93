// Run by scripts/screenshot --findings, not by the build: starts qelConv.exe,
// chooses PAGEFILE through its open dialog, converts, closes 完了です and
// leaves the box of what was left out on the screen for the picture.
//
//   show-findings QELCONV_EXE PAGEFILE
//
// Exits 0 once the box is up (the program stays), 1 when a step did not come
// within a minute.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr int kBrowseId = 101;
constexpr int kConvertId = 102;
constexpr int kFileNameBox = 0x47C;

bool wait_for(const std::function<bool()>& ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A visible top-level window of the process with the given class.
HWND find_window(DWORD process, const wchar_t* window_class) {
    struct Search {
        DWORD process;
        const wchar_t* window_class;
        HWND found;
    } search{process, window_class, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            wchar_t name[64] = {};
            GetClassNameW(w, name, 64);
            if (owner != s->process || !IsWindowVisible(w) || wcscmp(name, s->window_class) != 0)
                return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int fail(const char* step) {
    std::fprintf(stderr, "show-findings: %s did not come within a minute\n", step);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: show-findings QELCONV_EXE PAGEFILE\n");
        return 2;
    }
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &start, &process)) {
        std::fprintf(stderr, "show-findings: cannot start the program\n");
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const DWORD id = process.dwProcessId;

    HWND form = nullptr;
    if (!wait_for([&] { return (form = find_window(id, L"TForm1")) != nullptr; }))
        return fail("the window");
    PostMessageW(GetDlgItem(form, kBrowseId), BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    if (!wait_for([&] { return (dialog = find_window(id, L"#32770")) != nullptr; }))
        return fail("the open dialog");
    SendMessageW(GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(argv[2]));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    const HWND convert = GetDlgItem(form, kConvertId);
    if (!wait_for([&] { return IsWindowEnabled(convert) && IsWindowEnabled(form); }))
        return fail("a confirmed choice");
    PostMessageW(convert, BM_CLICK, 0, 0);
    HWND done = nullptr;
    if (!wait_for([&] { return (done = find_window(id, L"#32770")) != nullptr; }))
        return fail("the completion box");
    PostMessageW(done, WM_COMMAND, IDOK, 0);
    if (!wait_for([&] { return find_window(id, L"TFindingsBox") != nullptr; }))
        return fail("the findings box");
    return 0;
}
