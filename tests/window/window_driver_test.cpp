// Drives the real qelConv.exe from another process, as a person would: the
// real open dialog, the real message boxes, the real conversion into the
// program's own folder.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "version.h"

namespace {

using qel::test::TempFolder;

constexpr int kButton1 = 101;
constexpr int kButton2 = 102;
constexpr int kFileNameBox = 0x47C;

bool wait_for(const std::function<bool()>& ready, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::wstring text_of(HWND window) {
    std::vector<wchar_t> buffer(1024);
    GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

std::wstring class_of(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

// A visible top-level window of the process with the given class, other than `except`.
HWND find_window(DWORD process, const std::wstring& window_class, HWND except = nullptr) {
    struct Search {
        DWORD process;
        std::wstring window_class;
        HWND except;
        HWND found;
    } search{process, window_class, except, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->process && w != s->except && IsWindowVisible(w) &&
                class_of(w) == s->window_class) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<std::wstring> static_texts(HWND box) {
    std::vector<std::wstring> texts;
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
            if (_wcsicmp(class_of(w).c_str(), L"Static") == 0)
                reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(text_of(w));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool has_icon(HWND box) {
    bool icon = false;
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
            if ((GetWindowLongW(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                SendMessageW(w, STM_GETICON, 0, 0) != 0)
                *reinterpret_cast<bool*>(p) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&icon));
    return icon;
}

class Process {
  public:
    // `show` is the show state a starter puts in STARTUPINFO, as a shortcut's
    // "Run: Maximized" does; none by default.
    explicit Process(const std::wstring& exe, std::optional<WORD> show = std::nullopt) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (show) {
            si.dwFlags = STARTF_USESHOWWINDOW;
            si.wShowWindow = *show;
        }
        std::wstring command = L"\"" + exe + L"\"";
        if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &si, &info_))
            throw std::runtime_error("cannot start the program");
    }
    ~Process() {
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(info_.hProcess, 1);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    DWORD id() const { return info_.dwProcessId; }
    std::optional<DWORD> wait_exit(DWORD ms) const {
        if (WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

  private:
    PROCESS_INFORMATION info_{};
};

std::string page_file() {
    std::string file = "[Static]\r\nPageName=\x83\x63\x81\x5B\x83\x8B\r\n";  // ツール
    file += qel::test::button_section("StaticButton0", qel::test::sample_button_values(1));
    file += "[Page0]\r\nPageName=p0\r\n" +
            qel::test::button_section("Page0Button0", qel::test::sample_button_values(2));
    return file;
}

// The project's version, written once in CMake, reaches both resources.
TEST(Resources, CarryTheProjectVersion) {
    const std::wstring exe = std::filesystem::path(QELCONV_EXE).wstring();
    DWORD ignored = 0;
    std::vector<char> info(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS,
              static_cast<DWORD>(MAKELONG(QELCONV_VERSION_MINOR, QELCONV_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, QELCONV_VERSION_PATCH)));
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\041104B0\\ProductVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), L"" QELCONV_VERSION_STRING);

    const HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                               SizeofResource(image, found));
    FreeLibrary(image);
    EXPECT_NE(manifest.find("name=\"qelConv\" version=\"" QELCONV_VERSION_STRING ".0\""),
              std::string::npos)
        << manifest;
}

struct StartCase {
    const char* name;
    WORD show;
};

void PrintTo(const StartCase& start, std::ostream* out) { *out << start.name; }

class StartedWith : public testing::TestWithParam<StartCase> {};

// The frame is fixed: however the program is started, the window comes up
// normal, with its whole client area.
TEST_P(StartedWith, ShowsTheFormNormalAndWhole) {
    const Process app(std::filesystem::path(QELCONV_EXE).wstring(), GetParam().show);
    HWND form = nullptr;
    ASSERT_TRUE(wait_for([&] { return (form = find_window(app.id(), L"TForm1")) != nullptr; }));
    // Give a late change of state the time to happen before looking.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(IsZoomed(form));
    EXPECT_FALSE(IsIconic(form));
    WINDOWPLACEMENT placement{sizeof placement};
    ASSERT_TRUE(GetWindowPlacement(form, &placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, 324);
    EXPECT_EQ(client.bottom, 211);
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_exit(20000), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(ShowStates, StartedWith,
                         testing::Values(StartCase{"Maximized", SW_SHOWMAXIMIZED},
                                         StartCase{"Minimized", SW_SHOWMINIMIZED},
                                         StartCase{"MinimizedInactive", SW_SHOWMINNOACTIVE},
                                         StartCase{"Hidden", SW_HIDE},
                                         StartCase{"Normal", SW_SHOWNORMAL}),
                         [](const testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });

// Presses a button whose handler opens a modal window: a posted click does not wait for it.
void click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

TEST(WindowDriver, BrowseConvertAndFailAsAPersonWould) {
    const TempFolder program;
    const std::filesystem::path exe = program.path() / L"qelConv.exe";
    ASSERT_TRUE(CopyFileW(std::filesystem::path(QELCONV_EXE).c_str(), exe.c_str(), FALSE));
    const TempFolder input;
    qel::test::write_bytes(input.file("pages.qpd"), page_file());

    const Process app(exe.wstring());
    HWND form = nullptr;
    ASSERT_TRUE(wait_for([&] { return (form = find_window(app.id(), L"TForm1")) != nullptr; }));
    const HWND button1 = GetDlgItem(form, kButton1);
    const HWND button2 = GetDlgItem(form, kButton2);
    EXPECT_FALSE(IsWindowEnabled(button2));

    // Browse, cancelled: nothing changes.
    click(button1);
    HWND dialog = nullptr;
    ASSERT_TRUE(wait_for([&] { return (dialog = find_window(app.id(), L"#32770")) != nullptr; }));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), form);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(wait_for([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(form) != FALSE; }));
    EXPECT_FALSE(IsWindowEnabled(button2));

    // Browse, a path typed and confirmed.
    click(button1);
    ASSERT_TRUE(wait_for([&] { return (dialog = find_window(app.id(), L"#32770")) != nullptr; }));
    const std::wstring chosen = std::filesystem::path(input.file("pages.qpd")).wstring();
    SendMessageW(GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(chosen.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(button2) != FALSE; }));

    // Convert: the completion box, owned by the window, then qel.dat beside the program.
    click(button2);
    HWND box = nullptr;
    ASSERT_TRUE(wait_for([&] { return (box = find_window(app.id(), L"#32770")) != nullptr; }));
    EXPECT_EQ(text_of(box), L"qelConv");
    EXPECT_EQ(GetWindow(box, GW_OWNER), form);
    const auto done_texts = static_texts(box);
    EXPECT_NE(std::find(done_texts.begin(), done_texts.end(), L"完了です"), done_texts.end());
    EXPECT_FALSE(has_icon(box));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(form) != FALSE; }));
    EXPECT_EQ(program.names(), (std::vector<std::string>{"qel.dat", "qelConv.exe"}));
    // A clean page file: the completion box alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(find_window(app.id(), L"TFindingsBox"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(form));

    // The same bytes as the console tool writes.
    const TempFolder cli_out;
    const std::wstring cli_command = L"\"" + std::filesystem::path(QELCONV_CLI).wstring() +
                                     L"\" convert \"" + chosen + L"\" -o \"" +
                                     cli_out.path().wstring() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring command = cli_command;
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(qel::test::read_bytes(program.file("qel.dat")),
              qel::test::read_bytes(cli_out.file("qel.dat")));
    EXPECT_GT(qel::test::read_bytes(program.file("qel.dat")).size(), 33u);

    // A run that cannot create its first file: completion box first, then the error box.
    std::filesystem::create_directory(program.path() / "BTN.STATIC.BIN");
    click(button2);
    ASSERT_TRUE(wait_for([&] { return (box = find_window(app.id(), L"#32770")) != nullptr; }));
    const auto first = static_texts(box);
    EXPECT_NE(std::find(first.begin(), first.end(), L"完了です"), first.end());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    HWND error = nullptr;
    ASSERT_TRUE(wait_for([&] {
        error = find_window(app.id(), L"#32770", box);
        return error && text_of(error) == L"qelconv";
    }));
    // Owned by the application window, which carries the title and the task-bar button.
    const HWND application = GetWindow(form, GW_OWNER);
    EXPECT_EQ(class_of(application), L"TApplication");
    EXPECT_EQ(text_of(application), L"qelconv");
    EXPECT_EQ(GetWindow(error, GW_OWNER), application);
    EXPECT_FALSE(IsWindowEnabled(form));  // modal over the whole application
    const auto error_texts = static_texts(error);
    const bool named =
        std::any_of(error_texts.begin(), error_texts.end(), [](const std::wstring& t) {
            return t.starts_with(L"ファイル ") &&
                   t.ends_with(L"\\BTN.STATIC.BIN を作成できません.");
        });
    EXPECT_TRUE(named) << "no error text naming BTN.STATIC.BIN";
    EXPECT_TRUE(has_icon(error));
    PostMessageW(error, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(form) != FALSE; }));
    EXPECT_TRUE(IsWindowEnabled(button2));

    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_exit(20000), std::optional<DWORD>(0));
}

// A page file with a gap in its static buttons and a page missing.
std::string page_file_with_gaps() {
    std::string file = "[Static]\r\nPageName=Top\r\n";
    for (const char* name :
         {"StaticButton0", "StaticButton1", "StaticButton2", "StaticButton4", "StaticButton5"})
        file += qel::test::button_section(name, qel::test::sample_button_values(1));
    file += "[Page0]\r\nPageName=P\r\n[Page2]\r\nPageName=R\r\n" +
            qel::test::button_section("Page2Button0", qel::test::sample_button_values(2)) +
            "[Settings]\r\nx=1\r\n";
    return file;
}

// The edit control's text, asked for across the process boundary.
std::wstring edit_text(HWND box) {
    HWND edit = nullptr;
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
            if (class_of(w) != L"TFindingsText") return TRUE;
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&edit));
    if (!edit) return L"";
    std::vector<wchar_t> text(static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) +
                              1);
    SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

// The program under test, copied into a folder of its own, with a page file
// chosen through the real open dialog.
struct Started {
    TempFolder program;
    TempFolder input;
    std::unique_ptr<Process> app;
    HWND form = nullptr;
    HWND button1 = nullptr;
    HWND button2 = nullptr;
    HWND application = nullptr;

    explicit Started(const std::string& page_file) {
        const std::filesystem::path exe = program.path() / L"qelConv.exe";
        if (!CopyFileW(std::filesystem::path(QELCONV_EXE).c_str(), exe.c_str(), FALSE))
            throw std::runtime_error("cannot copy the program");
        qel::test::write_bytes(input.file("pages.qpd"), page_file);
        app = std::make_unique<Process>(exe.wstring());
        if (!wait_for([&] { return (form = find_window(app->id(), L"TForm1")) != nullptr; }))
            throw std::runtime_error("no window");
        button1 = GetDlgItem(form, kButton1);
        button2 = GetDlgItem(form, kButton2);
        application = GetWindow(form, GW_OWNER);
    }

    HWND wait_box(const std::wstring& window_class = L"#32770", HWND except = nullptr) const {
        HWND box = nullptr;
        wait_for([&] { return (box = find_window(app->id(), window_class, except)) != nullptr; });
        return box;
    }

    void choose_page_file() const {
        click(button1);
        const HWND dialog = wait_box();
        ASSERT_NE(dialog, nullptr);
        const std::wstring chosen = std::filesystem::path(input.file("pages.qpd")).wstring();
        SendMessageW(GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(chosen.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(button2) != FALSE; }));
    }
};

TEST(WindowDriver, TellsWhatARunLeftOutAfterTheCompletionBox) {
    const Started s(page_file_with_gaps());
    s.choose_page_file();
    click(s.button2);
    const HWND done = s.wait_box();
    ASSERT_NE(done, nullptr);
    const auto done_texts = static_texts(done);
    EXPECT_NE(std::find(done_texts.begin(), done_texts.end(), L"完了です"), done_texts.end());
    EXPECT_FALSE(has_icon(done));
    PostMessageW(done, WM_COMMAND, IDOK, 0);

    const HWND findings = s.wait_box(L"TFindingsBox");
    ASSERT_NE(findings, nullptr);
    EXPECT_EQ(text_of(findings), L"qelConv");
    EXPECT_EQ(GetWindow(findings, GW_OWNER), s.form);
    EXPECT_TRUE(has_icon(findings));
    EXPECT_FALSE(IsWindowEnabled(s.form));
    EXPECT_EQ(edit_text(findings),
              L"一部の項目が変換されませんでした。\r\n"
              L"StaticButton4, StaticButton5: StaticButton3 がないため、変換されませんでした\r\n"
              L"Page2, Page2Button0（ボタンのセクション 1 個を含む）: Page1 "
              L"がなく、そこでページが終わるため、変換されませんでした");
    PostMessageW(findings, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(s.form) != FALSE; }));
    EXPECT_EQ(s.program.names(), (std::vector<std::string>{"qel.dat", "qelConv.exe"}));

    // The same page file, but the run fails: its error, and no findings.
    std::filesystem::create_directory(s.program.path() / "BTN.STATIC.BIN");
    click(s.button2);
    const HWND second = s.wait_box();
    ASSERT_NE(second, nullptr);
    PostMessageW(second, WM_COMMAND, IDOK, 0);
    HWND error = nullptr;
    ASSERT_TRUE(wait_for([&] {
        error = find_window(s.app->id(), L"#32770", second);
        return error && text_of(error) == L"qelconv";
    }));
    PostMessageW(error, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(s.form) != FALSE; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(find_window(s.app->id(), L"TFindingsBox"), nullptr);

    PostMessageW(s.form, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.app->wait_exit(20000), std::optional<DWORD>(0));
}

// Screen readers and automation tools press buttons by message: a click on
// 変換 while the open dialog or 完了です is up starts nothing.
TEST(WindowDriver, AClickUnderTheDialogOrABoxStartsNothing) {
    const Started s(page_file());
    s.choose_page_file();

    click(s.button1);
    const HWND dialog = s.wait_box();
    ASSERT_NE(dialog, nullptr);
    click(s.button2);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(find_window(s.app->id(), L"#32770", dialog), nullptr);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowEnabled(s.form));
    EXPECT_EQ(s.program.names(), std::vector<std::string>{"qelConv.exe"});
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(s.form) != FALSE; }));

    click(s.button2);
    const HWND done = s.wait_box();
    ASSERT_NE(done, nullptr);
    click(s.button2);
    click(s.button1);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(find_window(s.app->id(), L"#32770", done), nullptr);
    EXPECT_FALSE(IsWindowEnabled(s.form));
    PostMessageW(done, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(s.form) != FALSE; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(find_window(s.app->id(), L"#32770"), nullptr);

    PostMessageW(s.form, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.app->wait_exit(20000), std::optional<DWORD>(0));
}

// Closing from the task bar while 完了です of a failed run is up: the box
// stays, the error box follows it, and then the program ends.
TEST(WindowDriver, ClosingFromTheTaskBarLetsAFailedRunShowItsError) {
    const Started s(page_file());
    s.choose_page_file();
    std::filesystem::create_directory(s.program.path() / "BTN.STATIC.BIN");
    click(s.button2);
    const HWND done = s.wait_box();
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(class_of(s.application), L"TApplication");
    PostMessageW(s.application, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(IsWindow(done) && IsWindowVisible(done));
    EXPECT_TRUE(IsWindow(s.form));
    EXPECT_EQ(s.app->wait_exit(0), std::nullopt);
    PostMessageW(done, WM_COMMAND, IDOK, 0);
    HWND error = nullptr;
    ASSERT_TRUE(wait_for([&] {
        error = find_window(s.app->id(), L"#32770", done);
        return error && text_of(error) == L"qelconv";
    }));
    const auto error_texts = static_texts(error);
    EXPECT_TRUE(std::any_of(error_texts.begin(), error_texts.end(), [](const std::wstring& t) {
        return t.ends_with(L"\\BTN.STATIC.BIN を作成できません.");
    }));
    PostMessageW(error, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(s.app->wait_exit(20000), std::optional<DWORD>(0));
}

// Key presses as the keyboard makes them: through the system's input queue
// to whichever window has the focus when they are read.
void press_keys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        for (const DWORD flags : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            input.ki.dwFlags = flags;
            inputs.push_back(input);
        }
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// A page file that takes a while to read and then fails: many sections no
// conversion asks for, then a button section with too few keys.
std::string slow_failing_page_file(int junk_sections) {
    std::string file = "[Static]\r\nPageName=Top\r\n";
    file.reserve(static_cast<std::size_t>(junk_sections) * 12 + 512);
    char name[32];
    for (int n = 0; n < junk_sections; ++n) {
        std::snprintf(name, sizeof name, "[J%07d]\r\n", n);
        file += name;
    }
    std::vector<std::string> values = qel::test::sample_button_values(1);
    values.resize(19);
    return file + qel::test::button_section("StaticButton0", values);
}

// Still there after the time a queued key would take to close it.
bool stays(HWND box) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return IsWindow(box) && IsWindowVisible(box);
}

// Enter pressed twice while a slow run works, the window looking frozen:
// neither 完了です nor the error box that follows it is closed by them;
// each stays until Enter is pressed while it is up. Closing the program from
// the task bar meanwhile waits for them.
TEST(WindowDriver, KeysTypedDuringASlowFailingRunCloseNoBox) {
    const Started s(slow_failing_page_file(3'000'000));
    s.choose_page_file();
    SetForegroundWindow(s.form);
    ASSERT_TRUE(wait_for([&] { return GetForegroundWindow() == s.form; }));
    click(s.button2);
    ASSERT_TRUE(wait_for([&] { return !IsWindowEnabled(s.form); }));
    press_keys({VK_RETURN, VK_RETURN});
    PostMessageW(s.application, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The keys and the close went in while the run was still working.
    ASSERT_EQ(find_window(s.app->id(), L"#32770"), nullptr) << "the run ended too soon";
    ASSERT_FALSE(IsWindowEnabled(s.form));

    const HWND done = s.wait_box();
    ASSERT_NE(done, nullptr);
    const auto done_texts = static_texts(done);
    EXPECT_NE(std::find(done_texts.begin(), done_texts.end(), L"完了です"), done_texts.end());
    EXPECT_TRUE(stays(done));
    ASSERT_TRUE(wait_for([&] { return GetForegroundWindow() == done; }));
    press_keys({VK_RETURN});
    HWND error = nullptr;
    ASSERT_TRUE(wait_for([&] {
        error = find_window(s.app->id(), L"#32770", done);
        return error && text_of(error) == L"qelconv";
    }));
    const auto error_texts = static_texts(error);
    EXPECT_NE(std::find(error_texts.begin(), error_texts.end(),
                        L"リストのインデックスが範囲を超えています (19)"),
              error_texts.end());
    EXPECT_TRUE(stays(error));
    ASSERT_TRUE(wait_for([&] { return GetForegroundWindow() == error; }));
    press_keys({VK_RETURN});
    EXPECT_EQ(s.app->wait_exit(20000), std::optional<DWORD>(0));
    EXPECT_EQ(s.program.names(), std::vector<std::string>{"qelConv.exe"});
}

// A quit posted while 完了です of a failed run is up: the error box still
// follows, and the program ends, with the quit's code, once it is closed.
TEST(WindowDriver, AQuitDuringTheBoxesOfAFailedRunWaitsForThem) {
    const Started s(page_file());
    s.choose_page_file();
    std::filesystem::create_directory(s.program.path() / "BTN.STATIC.BIN");
    click(s.button2);
    const HWND done = s.wait_box();
    ASSERT_NE(done, nullptr);
    PostThreadMessageW(GetWindowThreadProcessId(s.form, nullptr), WM_QUIT, 7, 0);
    EXPECT_TRUE(stays(done));
    PostMessageW(done, WM_COMMAND, IDOK, 0);
    HWND error = nullptr;
    ASSERT_TRUE(wait_for([&] {
        error = find_window(s.app->id(), L"#32770", done);
        return error && text_of(error) == L"qelconv";
    }));
    EXPECT_EQ(s.app->wait_exit(0), std::nullopt);
    PostMessageW(error, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(s.app->wait_exit(20000), std::optional<DWORD>(7));
}

// Every button's first 20 keys share one name (18 values not carried over),
// its 21st value is over the cut and it has a 22nd key: 20 lines each. On the
// static page and the first page the first value is over the cut too, which
// each of the 19 positions that read it shows: 19 lines more.
constexpr std::size_t kLongListLines = 2601 * 20 + 102 * 19;

std::string page_file_with_a_long_list() {
    const std::string long_value(2100, 'v');
    const auto button = [&](const std::string& name, bool long_first) {
        std::string section = "[" + name + "]\r\nA=" + (long_first ? long_value : "x") + "\r\n";
        for (int key = 1; key < 20; ++key) section += "A=x\r\n";
        return section + "Z=" + long_value + "\r\nB=x\r\n";
    };
    std::string file = "[Static]\r\nPageName=Top\r\n";
    for (int b = 0; b <= 50; ++b) file += button("StaticButton" + std::to_string(b), true);
    for (int p = 0; p <= 49; ++p) {
        file += "[Page" + std::to_string(p) + "]\r\nPageName=P" + std::to_string(p) + "\r\n";
        for (int b = 0; b <= 50; ++b)
            file += button("Page" + std::to_string(p) + "Button" + std::to_string(b), p == 0);
    }
    return file;
}

// A list of over 53 000 lines: the box comes with all of it.
TEST(WindowDriver, ALongListComesWhole) {
    const Started s(page_file_with_a_long_list());
    s.choose_page_file();
    click(s.button2);
    const HWND done = s.wait_box();
    ASSERT_NE(done, nullptr);
    PostMessageW(done, WM_COMMAND, IDOK, 0);
    HWND findings = nullptr;
    ASSERT_TRUE(wait_for(
        [&] { return (findings = find_window(s.app->id(), L"TFindingsBox")) != nullptr; }, 60));
    const std::wstring text = edit_text(findings);
    std::size_t lines = 1;
    for (std::size_t at = 0; (at = text.find(L"\r\n", at)) != std::wstring::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 1 + kLongListLines);
    EXPECT_TRUE(text.starts_with(L"一部の項目が変換されませんでした。\r\n"));
    EXPECT_NE(text.find(L"Page49Button50"), std::wstring::npos);
    PostMessageW(findings, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for([&] { return IsWindowEnabled(s.form) != FALSE; }));
    PostMessageW(s.form, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.app->wait_exit(20000), std::optional<DWORD>(0));
}

}  // namespace
