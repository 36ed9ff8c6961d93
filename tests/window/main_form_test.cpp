// The main window driven in-process: the real window and controls, with the
// open dialog, the message boxes and the conversion replaced by doubles.

#include "main_form.h"

// DROPFILES, what the shell hands over on a drop.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app_texts.h"
#include "application_window.h"
#include "findings_dialog.h"
#include "form_texts.h"
#include "gdi_font.h"
#include "message_boxes.h"
#include "open_dialog.h"
#include "test_support.h"
#include "window_dpi.h"

namespace qel::window {
namespace {

struct FakeDialog : FileDialog {
    std::optional<std::wstring> answer;
    std::vector<std::wstring> previous_seen;
    std::function<void(HWND)> while_up;  // as FakeBoxes: the owner disabled meanwhile
    std::optional<std::wstring> choose(HWND owner, const std::wstring& previous) override {
        previous_seen.push_back(previous);
        EnableWindow(owner, FALSE);
        if (while_up) while_up(owner);
        EnableWindow(owner, TRUE);
        return answer;
    }
};

// Each box is modal as the real ones are: the form is disabled while it is
// up, and messages are dispatched meanwhile (the test's `while_up` may post
// some), then the form is enabled again.
struct FakeBoxes : MessageBoxes {
    std::vector<std::wstring> shown;  // "done", the error text, or "findings"
    std::vector<bool> form_enabled;   // as each box comes up
    std::vector<std::vector<std::wstring>> findings_lines;
    std::function<void(HWND)> while_up;
    void show(HWND owner, std::wstring what) {
        shown.push_back(std::move(what));
        form_enabled.push_back(IsWindowEnabled(owner) != FALSE);
        const bool was_enabled = IsWindowEnabled(owner) != FALSE;
        EnableWindow(owner, FALSE);
        if (while_up) while_up(owner);
        if (was_enabled) EnableWindow(owner, TRUE);
    }
    void completion(HWND owner) override { show(owner, L"done"); }
    void error(HWND owner, const std::wstring& text) override { show(owner, text); }
    void findings(HWND owner, const std::vector<std::wstring>& lines) override {
        findings_lines.push_back(lines);
        show(owner, L"findings");
    }
};

struct FakeConverter : Converter {
    std::vector<std::wstring> sources;
    std::vector<bool> form_enabled;
    HWND form = nullptr;
    std::string failure;
    std::vector<std::wstring> left_out;
    std::function<void()> during;  // on the run's own thread
    std::vector<std::wstring> convert(const std::wstring& source) override {
        sources.push_back(source);
        form_enabled.push_back(IsWindowEnabled(form) != FALSE);
        if (during) during();
        if (!failure.empty()) throw std::runtime_error(failure);
        return left_out;
    }
};

std::wstring text_of(HWND control) {
    wchar_t buffer[256] = {};
    GetWindowTextW(control, buffer, 256);
    return buffer;
}

RECT client_rect_of(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

class MainForm : public testing::Test {
  protected:
    void SetUp() override {
        register_form_class(GetModuleHandleW(nullptr));
        form = std::make_unique<TForm1>(GetModuleHandleW(nullptr),
                                        FormServices{dialog, boxes, converter}, false);
        converter.form = form->Handle();
        form->Show();
        SetForegroundWindow(form->Handle());
        pump();
    }

    // Sends one key through the message loop's own path, as a person's key press would.
    void press(UINT message, WPARAM key) {
        MSG m{GetFocus(), message, key, 0, 0, {}};
        if (!form->PreTranslateMessage(m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        pump();
    }

    FakeDialog dialog;
    FakeBoxes boxes;
    FakeConverter converter;
    std::unique_ptr<TForm1> form;
};

TEST_F(MainForm, StartsWithOnlyBrowseEnabledAndFocused) {
    EXPECT_EQ(text_of(form->Handle()), kCaption);
    EXPECT_TRUE(IsWindowEnabled(form->Button1));
    EXPECT_FALSE(IsWindowEnabled(form->Button2));
    EXPECT_EQ(GetFocus(), form->Button1);
    EXPECT_EQ(text_of(form->Button1), L"参照(&B)...");
    EXPECT_EQ(text_of(form->Button2), L"変換(&C)");
    EXPECT_EQ(text_of(form->Label1), L"1.26の「pages.qpd」を指定して、");
    EXPECT_EQ(text_of(form->Label2), L"↓押すと、「qel.dat」を作ります。");
    EXPECT_EQ(text_of(form->Label3), L"このプログラム（ｺﾝﾊﾞﾀ）のカレントに生成されます。");
    EXPECT_TRUE(GetWindowLongW(form->Button2, GWL_STYLE) & BS_DEFPUSHBUTTON);
}

TEST_F(MainForm, FrameIsAFixedDialogFrameWithCloseBoxOnly) {
    const LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
    const LONG ex_style = GetWindowLongW(form->Handle(), GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(ex_style & WS_EX_DLGMODALFRAME);
    // No icon in the title bar: the form has none of its own.
    EXPECT_EQ(GetClassLongPtrW(form->Handle(), GCLP_HICON), 0u);
    EXPECT_EQ(SendMessageW(form->Handle(), WM_GETICON, ICON_SMALL, 0), 0);
}

int screen_dpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

RECT window_rect_of(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Every control where the layout puts it, scaled to `dpi`. The self-sizing
// labels measure their text: in the project's Wine prefix and on Windows the
// window's face gives them exactly the widths of the original form.
void expect_layout(const TForm1& form, int dpi) {
    const auto scale = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    RECT client{};
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, scale(kClientWidth));
    EXPECT_EQ(client.bottom, scale(kClientHeight));
    for (const auto& [control, layout] :
         {std::pair{form.Button1, kButton1}, std::pair{form.Button2, kButton2},
          std::pair{form.Label1, kLabel1}, std::pair{form.Label2, kLabel2},
          std::pair{form.Label3, kLabel3}}) {
        const RECT r = client_rect_of(control);
        EXPECT_EQ(r.left, scale(layout.left)) << layout.id;
        EXPECT_EQ(r.top, scale(layout.top)) << layout.id;
        EXPECT_EQ(r.right - r.left, scale(layout.width)) << layout.id;
        EXPECT_EQ(r.bottom - r.top, scale(layout.height)) << layout.id;
    }
}

TEST_F(MainForm, LayoutAtNinetySixDpi) {
    if (screen_dpi() != 96)
        GTEST_SKIP() << "the sizes are those at 96 DPI; this screen has " << screen_dpi();
    expect_layout(*form, 96);
}

// Moved to a monitor of 144 DPI: the window takes the rectangle Windows
// suggests, and everything inside scales with the new font.
TEST_F(MainForm, TakesTheSuggestedRectangleWhenTheDpiChanges) {
    if (screen_dpi() != 96)
        GTEST_SKIP() << "the sizes are those at 96 DPI; this screen has " << screen_dpi();
    RECT suggested{100, 60, 100 + 497, 60 + 360};
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    const RECT box = window_rect_of(form->Handle());
    EXPECT_EQ(box.left, suggested.left);
    EXPECT_EQ(box.top, suggested.top);
    EXPECT_EQ(box.right, suggested.right);
    EXPECT_EQ(box.bottom, suggested.bottom);
    for (const HWND control :
         {form->Button1, form->Button2, form->Label1, form->Label2, form->Label3}) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        LOGFONTW described{};
        ASSERT_EQ(GetObjectW(font, sizeof described, &described),
                  static_cast<int>(sizeof described));
        EXPECT_EQ(described.lfHeight, -18);
    }
    const RECT button = client_rect_of(form->Button2);
    EXPECT_EQ(button.left, 48);
    EXPECT_EQ(button.top, 186);
    EXPECT_EQ(button.right - button.left, 176);  // 117 × 1.5, rounded
    EXPECT_EQ(button.bottom - button.top, 50);   // 33 × 1.5, rounded

    // And back: the layout is the original one again.
    RECT back{100, 60, 100 + 330, 60 + 240};
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96),
                 reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(client_rect_of(form->Button2).right, kButton2.left + kButton2.width);
    const RECT label1 = client_rect_of(form->Label1);
    EXPECT_EQ(label1.right - label1.left, kLabel1.width);
}

// How far right the ink of `text` reaches in `font`: its advance less the
// blank that the last character's cell keeps at its right (a full stop's).
int ink_width(HWND control, const std::wstring& text) {
    const HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ABC last{};
    const UINT last_char = text.empty() ? L' ' : text.back();
    if (!GetCharABCWidthsW(dc, last_char, last_char, &last)) last.abcC = 0;
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return static_cast<int>(extent.cx) - std::max(0, last.abcC);
}

// Lines the control's text takes when a static control wraps it at its width.
int wrapped_height(HWND control, const std::wstring& text, int width) {
    const HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT box{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return box.bottom;
}

// At every DPI the window may take, no label loses a character: the ink of
// its text is inside the control, and a label that wraps its text does not
// wrap it out of sight below its one line. Buttons likewise.
TEST_F(MainForm, EveryLabelsTextFitsItsControl) {
    for (const int dpi : {96, 144, 192}) {
        const SIZE frame =
            frame_size({MulDiv(kClientWidth, dpi, 96), MulDiv(kClientHeight, dpi, 96)},
                       static_cast<DWORD>(GetWindowLongW(form->Handle(), GWL_STYLE)),
                       static_cast<DWORD>(GetWindowLongW(form->Handle(), GWL_EXSTYLE)), dpi);
        RECT suggested{0, 0, frame.cx, frame.cy};
        SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        for (const HWND control :
             {form->Label1, form->Label2, form->Label3, form->Button1, form->Button2}) {
            std::wstring text = text_of(control);
            std::erase(text, L'&');
            RECT client{};
            GetClientRect(control, &client);
            EXPECT_LE(ink_width(control, text), client.right)
                << "DPI " << dpi << ": " << testing::PrintToString(text);
            const LONG type = GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK;
            if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT)
                EXPECT_LE(wrapped_height(control, text, client.right), client.bottom)
                    << "DPI " << dpi << ": wrapped out of sight";
        }
    }
}

TEST_F(MainForm, CentredOnTheDesktopOnce) {
    const RECT box = window_rect_of(form->Handle());
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    EXPECT_EQ(box.left, std::max(0, (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2));
    EXPECT_EQ(box.top, std::max(0, (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2));

    // Moved by the user, hidden and shown again: it stays where it was put.
    SetWindowPos(form->Handle(), nullptr, 7, 11, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(form->Handle(), SW_HIDE);
    form->Show();
    pump();
    const RECT moved = window_rect_of(form->Handle());
    EXPECT_EQ(moved.left, 7);
    EXPECT_EQ(moved.top, 11);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

// Tab walks the tab stops in the order of the children; with two of them
// the walk itself goes round either way, so the order is asserted.
TEST_F(MainForm, TabOrderIsConvertThenBrowse) {
    std::vector<HWND> tab_stops;
    for (HWND child = GetWindow(form->Handle(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) tab_stops.push_back(child);
    EXPECT_EQ(tab_stops, (std::vector<HWND>{form->Button2, form->Button1}));
}

TEST_F(MainForm, BrowseCancelledBeforeAnyChoiceChangesNothing) {
    form->Button1Click();
    EXPECT_FALSE(IsWindowEnabled(form->Button2));
    EXPECT_EQ(form->SourceName(), L"");
    EXPECT_EQ(GetFocus(), form->Button1);
}

TEST_F(MainForm, BrowseConfirmedStoresPathAndEnablesConvert) {
    dialog.answer = L"C:\\data\\pages.qpd";
    form->Button1Click();
    EXPECT_EQ(form->SourceName(), L"C:\\data\\pages.qpd");
    EXPECT_TRUE(IsWindowEnabled(form->Button2));
    EXPECT_EQ(GetFocus(), form->Button1);  // Enter browses again, it does not convert

    dialog.answer.reset();  // a later cancel keeps both
    form->Button1Click();
    EXPECT_EQ(form->SourceName(), L"C:\\data\\pages.qpd");
    EXPECT_TRUE(IsWindowEnabled(form->Button2));
    EXPECT_EQ(dialog.previous_seen, (std::vector<std::wstring>{L"", L"C:\\data\\pages.qpd"}));

    dialog.answer = L"D:\\other.qpd";  // a second file replaces the first
    form->Button1Click();
    form->Button2Click();
    EXPECT_EQ(converter.sources, std::vector<std::wstring>{L"D:\\other.qpd"});
}

TEST_F(MainForm, ConvertDisablesWindowThenShowsCompletion) {
    dialog.answer = L"C:\\pages.qpd";
    form->Button1Click();
    form->Button2Click();
    EXPECT_EQ(converter.form_enabled, std::vector<bool>{false});
    EXPECT_EQ(boxes.shown, std::vector<std::wstring>{L"done"});
    EXPECT_EQ(boxes.form_enabled, std::vector<bool>{true});
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
    EXPECT_TRUE(IsWindowEnabled(form->Button2));
}

TEST_F(MainForm, FailedConvertShowsCompletionBeforeError) {
    dialog.answer = L"C:\\pages.qpd";
    form->Button1Click();
    converter.failure = "ファイル C:\\app\\BTN.STATIC.BIN を作成できません";
    form->Button2Click();
    EXPECT_EQ(boxes.shown, (std::vector<std::wstring>{
                               L"done", L"ファイル C:\\app\\BTN.STATIC.BIN を作成できません"}));
    EXPECT_EQ(boxes.form_enabled, (std::vector<bool>{true, true}));
    converter.failure.clear();
    form->Button2Click();  // still usable, same file again
    EXPECT_EQ(converter.sources.size(), 2u);
}

// Steps run by a timer of this thread, one each time it fires: inside a run
// they run only if the window's thread keeps reading its messages.
std::vector<std::function<void()>> timer_steps;

void CALLBACK next_timer_step(HWND, UINT, UINT_PTR, DWORD) {
    if (timer_steps.empty()) return;
    const auto step = std::move(timer_steps.front());
    timer_steps.erase(timer_steps.begin());
    step();
}

bool input_queued() {
    MSG m;
    return PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
           PeekMessageW(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE);
}

class Signal {
  public:
    Signal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Signal() { CloseHandle(event_); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void set() { SetEvent(event_); }
    bool wait(DWORD ms) const { return WaitForSingleObject(event_, ms) == WAIT_OBJECT_0; }

  private:
    HANDLE event_;
};

// A slow run: while it works the window answers, shows the wait cursor and
// drops what is typed or clicked; input queued when a box comes up is gone
// before it, so no key pressed earlier can close it.
TEST_F(MainForm, ARunLeavesTheWindowAnsweringAndKeysTypedMeanwhileCloseNoBox) {
    dialog.answer = L"C:\\pages.qpd";
    form->Button1Click();
    const DWORD window_thread = GetCurrentThreadId();
    Signal started;
    Signal answered;
    bool own_thread = false;
    bool window_answered = false;
    converter.failure = "ファイル C:\\app\\BTN.STATIC.BIN を作成できません";
    converter.during = [&] {
        own_thread = GetCurrentThreadId() != window_thread;
        started.set();
        // The window's thread runs the steps below only while it reads messages.
        window_answered = answered.wait(20000);
        // A key pressed as the run ends.
        PostMessageW(form->Button1, WM_KEYDOWN, VK_RETURN, 0);
    };
    bool wait_cursor = false;
    bool disabled_during_run = false;
    timer_steps = {[&] {
        started.wait(20000);
        disabled_during_run = !IsWindowEnabled(form->Handle());
        const HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        SendMessageW(form->Button1, WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Button1),
                     MAKELPARAM(HTERROR, WM_MOUSEMOVE));
        wait_cursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
        SetCursor(before);
        // Typed and clicked while the window looks frozen.
        for (const HWND target : {form->Handle(), form->Button1, form->Button2}) {
            PostMessageW(target, WM_KEYDOWN, VK_RETURN, 0);
            PostMessageW(target, WM_CHAR, L'\r', 0);
            PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            PostMessageW(target, WM_LBUTTONUP, 0, 0);
        }
        answered.set();
    }};
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, next_timer_step);
    std::vector<bool> input_when_shown;
    boxes.while_up = [&](HWND owner) {
        input_when_shown.push_back(input_queued());
        // Typed while 完了です is up, before the error box exists.
        PostMessageW(owner, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(owner, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    };
    form->Button2Click();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(own_thread);
    EXPECT_TRUE(window_answered);
    EXPECT_TRUE(disabled_during_run);
    EXPECT_TRUE(wait_cursor);
    EXPECT_EQ(boxes.shown, (std::vector<std::wstring>{
                               L"done", L"ファイル C:\\app\\BTN.STATIC.BIN を作成できません"}));
    EXPECT_EQ(boxes.form_enabled, (std::vector<bool>{true, true}));
    EXPECT_EQ(input_when_shown, (std::vector<bool>{false, false}));
    EXPECT_EQ(dialog.previous_seen.size(), 1u);  // no key or click reached 参照
    EXPECT_EQ(converter.sources.size(), 1u);
    // Once the run is over, the window's cursor is its own again.
    SendMessageW(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    pump();
}

// A quit that arrives while a run's boxes are pending ends no box early: the
// boxes are all shown, and the quit comes after them.
TEST_F(MainForm, AQuitDuringARunWaitsForItsBoxes) {
    dialog.answer = L"C:\\pages.qpd";
    form->Button1Click();
    converter.failure = "broken";
    converter.during = [&] {
        PostThreadMessageW(GetWindowThreadProcessId(form->Handle(), nullptr), WM_QUIT, 7, 0);
    };
    std::vector<bool> quit_seen_by_box;
    boxes.while_up = [&](HWND) {
        PostQuitMessage(5);
        // The box's own loop, as a message box reads its messages.
        MSG m;
        bool quit = false;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) quit = quit || m.message == WM_QUIT;
        quit_seen_by_box.push_back(quit);
    };
    form->Button2Click();
    EXPECT_EQ(boxes.shown, (std::vector<std::wstring>{L"done", L"broken"}));
    EXPECT_EQ(quit_seen_by_box, (std::vector<bool>{false, false}));
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
}

TEST_F(MainForm, FindingsOfASuccessfulRunFollowTheCompletionBox) {
    dialog.answer = L"C:\\pages.qpd";
    form->Button1Click();
    converter.left_out = {L"StaticButton4, StaticButton5: 変換されていません", L"Page2: ..."};
    form->Button2Click();
    EXPECT_EQ(boxes.shown, (std::vector<std::wstring>{L"done", L"findings"}));
    EXPECT_EQ(boxes.findings_lines, std::vector<std::vector<std::wstring>>{converter.left_out});
    EXPECT_EQ(boxes.form_enabled, (std::vector<bool>{true, true}));
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));

    // A failed run shows its error, never findings.
    converter.failure = "ファイル C:\\app\\qel.dat を作成できません";
    boxes.shown.clear();
    form->Button2Click();
    EXPECT_EQ(boxes.shown,
              (std::vector<std::wstring>{L"done", L"ファイル C:\\app\\qel.dat を作成できません"}));
    EXPECT_EQ(boxes.findings_lines.size(), 1u);
}

// Screen readers and automation tools press buttons by message, also while a
// run's box or the open dialog is up: nothing starts beneath it, and the
// form stays disabled under it.
TEST_F(MainForm, AClickWhileABoxOrTheDialogIsUpDoesNothing) {
    dialog.answer = L"C:\\pages.qpd";
    form->Button1Click();
    converter.left_out = {L"a line"};
    int clicks = 0;
    int depth = 0;  // a box or dialog shown from inside another one must not click again
    std::vector<bool> enabled_after;
    const auto click_both = [&](HWND owner) {
        if (depth > 0) return;
        ++depth;
        PostMessageW(form->Button2, BM_CLICK, 0, 0);
        PostMessageW(form->Button1, BM_CLICK, 0, 0);
        pump();
        ++clicks;
        enabled_after.push_back(IsWindowEnabled(owner) != FALSE);
        --depth;
    };
    boxes.while_up = click_both;
    dialog.while_up = click_both;

    form->Button2Click();  // completion, then findings
    EXPECT_EQ(converter.sources.size(), 1u);
    EXPECT_EQ(dialog.previous_seen.size(), 1u);
    converter.failure = "broken";
    form->Button2Click();  // completion, then the error
    EXPECT_EQ(converter.sources.size(), 2u);
    EXPECT_EQ(dialog.previous_seen.size(), 1u);
    form->Button1Click();  // the open dialog
    EXPECT_EQ(converter.sources.size(), 2u);
    EXPECT_EQ(dialog.previous_seen.size(), 2u);

    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(enabled_after, std::vector<bool>(5, false));
    EXPECT_EQ(boxes.shown.size(), 4u);
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

// Dropped from Explorer: the memory the shell hands over, as DragQueryFileW reads it.
HGLOBAL dropped(const std::vector<std::wstring>& paths) {
    std::wstring names;
    for (const auto& path : paths) names += path + L'\0';
    names += L'\0';
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(files + 1, names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return memory;
}

struct DropCase {
    const char* name;
    std::vector<const char*> paths;  // in the test's folder
    bool taken;
};

void PrintTo(const DropCase& drop, std::ostream* out) { *out << drop.name; }

class DropOnTheForm : public MainForm, public testing::WithParamInterface<DropCase> {};

TEST_P(DropOnTheForm, TakesASingleFileOnly) {
    const qel::test::TempFolder folder;
    qel::test::write_bytes(folder.file("pages.qpd"), "[Static]\r\n");
    qel::test::write_bytes(folder.file("other.qpd"), "");
    std::filesystem::create_directory(folder.path() / "sub");
    std::vector<std::wstring> paths;
    for (const char* name : GetParam().paths) paths.push_back((folder.path() / name).wstring());
    SetFocus(form->Button2);  // disabled: the focus stays where it was
    SendMessageW(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropped(paths)), 0);
    if (GetParam().taken) {
        EXPECT_EQ(form->SourceName(), paths[0]);
        EXPECT_TRUE(IsWindowEnabled(form->Button2));
        EXPECT_EQ(GetFocus(), form->Button1);
        form->Button2Click();
        EXPECT_EQ(converter.sources, std::vector<std::wstring>{paths[0]});
    } else {
        EXPECT_EQ(form->SourceName(), L"");
        EXPECT_FALSE(IsWindowEnabled(form->Button2));
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, DropOnTheForm,
                         testing::Values(DropCase{"OneFile", {"pages.qpd"}, true},
                                         DropCase{"TwoFiles", {"pages.qpd", "other.qpd"}, false},
                                         DropCase{"AFolder", {"sub"}, false},
                                         DropCase{"Nothing", {}, false}),
                         [](const testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainForm, ADropWhileARunsBoxIsUpChangesNothing) {
    const qel::test::TempFolder folder;
    qel::test::write_bytes(folder.file("late.qpd"), "");
    dialog.answer = L"C:\\pages.qpd";
    form->Button1Click();
    const std::wstring late = (folder.path() / "late.qpd").wstring();
    boxes.while_up = [&](HWND owner) {
        PostMessageW(owner, WM_DROPFILES, reinterpret_cast<WPARAM>(dropped({late})), 0);
        pump();
    };
    dialog.while_up = boxes.while_up;
    form->Button2Click();
    EXPECT_EQ(form->SourceName(), L"C:\\pages.qpd");
    dialog.answer.reset();
    form->Button1Click();
    EXPECT_EQ(form->SourceName(), L"C:\\pages.qpd");
}

TEST_F(MainForm, KeysActOnTheButtons) {
    press(WM_CHAR, L'c');  // convert is disabled: nothing
    EXPECT_TRUE(converter.sources.empty());
    press(WM_CHAR, L'b');
    EXPECT_EQ(dialog.previous_seen.size(), 1u);
    press(WM_CHAR, L'B');
    EXPECT_EQ(dialog.previous_seen.size(), 2u);
    dialog.answer = L"C:\\pages.qpd";
    press(WM_SYSCHAR, L'b');  // Alt+B
    EXPECT_EQ(dialog.previous_seen.size(), 3u);
    press(WM_KEYDOWN, VK_RETURN);  // the focus is on browse: Enter browses
    EXPECT_EQ(dialog.previous_seen.size(), 4u);
    EXPECT_TRUE(converter.sources.empty());
    press(WM_KEYDOWN, VK_ESCAPE);  // Esc does nothing
    EXPECT_TRUE(IsWindow(form->Handle()));
    press(WM_CHAR, L'C');
    EXPECT_EQ(converter.sources.size(), 1u);
    press(WM_SYSCHAR, L'c');
    EXPECT_EQ(converter.sources.size(), 2u);
}

// Steps run one by one from inside the findings box's own loop, each once
// the box is up and the step before has been handled; the last closes it.
std::vector<std::function<void(HWND)>> box_steps;
const wchar_t* box_class = kFindingsClass;

void CALLBACK next_box_step(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND box = FindWindowW(box_class, nullptr);
    if (!box || !IsWindowVisible(box)) return;
    if (box_steps.empty()) {
        KillTimer(nullptr, timer);
        return;
    }
    const auto step = std::move(box_steps.front());
    box_steps.erase(box_steps.begin());
    step(box);
}

void show_findings(HWND form, const std::vector<std::wstring>& lines,
                   std::vector<std::function<void(HWND)>> steps) {
    box_steps = std::move(steps);
    box_class = kFindingsClass;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, next_box_step);
    SystemMessageBoxes(L"qelconv", nullptr).findings(form, lines);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(box_steps.empty()) << "the box closed before every step had run";
    EXPECT_EQ(FindWindowW(kFindingsClass, nullptr), nullptr);
}

HWND child_of_class(HWND box, const wchar_t* window_class, DWORD style = 0) {
    struct Search {
        const wchar_t* window_class;
        DWORD style;
        HWND found;
    } search{window_class, style, nullptr};
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t name[64] = {};
            GetClassNameW(w, name, 64);
            if (_wcsicmp(name, s->window_class) != 0 ||
                (static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & s->style) != s->style)
                return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring whole_text_of(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)), L'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size() + 1));
    return text;
}

// Lines of text the edit control shows at once.
int visible_lines(HWND edit) {
    const HDC dc = GetDC(edit);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    RECT format{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    return (format.bottom - format.top) / metrics.tmHeight;
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT work_area() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

void press_in_box(HWND target, WPARAM key) { PostMessageW(target, WM_KEYDOWN, key, 0); }

const std::wstring kHeading = L"一部の項目が変換されませんでした。";

TEST_F(MainForm, FindingsBoxShowsEveryLineOverTheDisabledForm) {
    const std::vector<std::wstring> lines{
        L"StaticButton4, StaticButton5: StaticButton3 がないため、変換されませんでした",
        L"Page2, Page2Button0（ボタンのセクション 1 個を含む）: Page1 "
        L"がなく、そこでページが終わるため、変換されませんでした"};
    HWND seen = nullptr;
    show_findings(
        form->Handle(), lines, {[&](HWND box) {
            seen = box;
            EXPECT_EQ(text_of(box), L"qelConv");
            EXPECT_EQ(GetWindow(box, GW_OWNER), form->Handle());
            EXPECT_FALSE(IsWindowEnabled(form->Handle()));
            const HWND icon = child_of_class(box, L"Static", SS_ICON);
            ASSERT_NE(icon, nullptr);
            EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);
            const HWND edit = child_of_class(box, kTextViewClass);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(whole_text_of(edit), kHeading + L"\r\n" + lines[0] + L"\r\n" + lines[1]);
            // Short: every line in sight at once, no scrolling needed.
            const auto shown_lines = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
            EXPECT_GE(shown_lines, 3);
            EXPECT_GE(visible_lines(edit), shown_lines);
            EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & WS_VSCROLL);
            EXPECT_TRUE(inside(window_rect_of(box), work_area()));
            const HWND ok = child_of_class(box, L"Button");
            EXPECT_EQ(text_of(ok), L"OK");
            EXPECT_EQ(GetFocus(), ok);
            press_in_box(ok, VK_RETURN);
        }});
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

// A list far longer than the screen: the box stays within two thirds of it,
// the text scrolls, and all of it is there to scroll to and copy.
TEST_F(MainForm, FindingsBoxScrollsALongListAndCopiesAllOfIt) {
    std::vector<std::wstring> lines;
    std::wstring expected = kHeading;
    for (int n = 0; n < 400; ++n) {
        lines.push_back(L"Page" + std::to_wstring(n) + L"Button0: " + std::wstring(150, L'値'));
        expected += L"\r\n" + lines.back();
    }
    show_findings(form->Handle(), lines,
                  {[&](HWND box) {
                       const RECT work = work_area();
                       const RECT outer = window_rect_of(box);
                       EXPECT_TRUE(inside(outer, work));
                       EXPECT_LE(outer.right - outer.left, (work.right - work.left) * 2 / 3 + 1);
                       EXPECT_LE(outer.bottom - outer.top, (work.bottom - work.top) * 2 / 3 + 1);
                       const HWND edit = child_of_class(box, kTextViewClass);
                       EXPECT_EQ(whole_text_of(edit), expected);
                       EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & WS_VSCROLL);
                       EXPECT_LT(visible_lines(edit), SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
                       // Ctrl+C with nothing selected copies the whole text, as a message box does.
                       BYTE keys[256] = {};
                       GetKeyboardState(keys);
                       keys[VK_CONTROL] = 0x80;
                       SetKeyboardState(keys);
                       press_in_box(child_of_class(box, L"Button"), 'C');
                   },
                   [&](HWND box) {
                       BYTE keys[256] = {};
                       GetKeyboardState(keys);
                       keys[VK_CONTROL] = 0;
                       SetKeyboardState(keys);
                       ASSERT_TRUE(OpenClipboard(nullptr));
                       const HANDLE data = GetClipboardData(CF_UNICODETEXT);
                       const std::wstring copied =
                           data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
                       if (data) GlobalUnlock(data);
                       CloseClipboard();
                       EXPECT_EQ(copied, expected);
                       press_in_box(child_of_class(box, L"Button"), VK_ESCAPE);
                   }});
}

// As tall as its text as the edit control lays it out, not a line more: a
// short list of short lines takes one line each.
TEST_F(MainForm, FindingsBoxIsAsTallAsItsText) {
    for (const int count : {1, 20, 21}) {
        std::vector<std::wstring> lines;
        for (int n = 0; n < count; ++n)
            lines.push_back(L"Page0Button" + std::to_wstring(n) +
                            L": 21 番目より後のキー 1 個は無視されました");
        show_findings(form->Handle(), lines, {[&](HWND box) {
                          const HWND edit = child_of_class(box, kTextViewClass);
                          const auto shown =
                              static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
                          EXPECT_EQ(shown, count + 1) << count;  // the heading, then a line each
                          if (count + 1 >= 3) EXPECT_EQ(visible_lines(edit), shown) << count;
                          EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & WS_VSCROLL) << count;
                          press_in_box(child_of_class(box, L"Button"), VK_RETURN);
                      }});
    }
}

// Keys held while a key is pressed in the box, as GetKeyState reads them.
void hold_keys(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    for (const int key : {VK_SHIFT, VK_CONTROL}) state[key] = 0;
    for (const int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
}

struct Selection {
    DWORD start = 0, end = 0;
    bool operator==(const Selection&) const = default;
};

Selection selection_of(HWND edit) {
    Selection s;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s.start),
                 reinterpret_cast<LPARAM>(&s.end));
    return s;
}

// Tab and Shift+Tab go between the text and OK and select nothing, so the
// heading stays in sight; Ctrl+A selects the whole text; Enter closes the box
// from the text too.
TEST_F(MainForm, FindingsBoxKeyboard) {
    std::vector<std::wstring> lines;
    for (int n = 0; n < 300; ++n)
        lines.push_back(L"Page" + std::to_wstring(n) +
                        L": 番号が 50 を超えているため、変換されませんでした");
    HWND edit = nullptr;
    HWND ok = nullptr;
    const auto expect_text_focused_at_top = [&](const char* after) {
        EXPECT_EQ(GetFocus(), edit) << after;
        EXPECT_EQ(selection_of(edit), (Selection{0, 0})) << after;
        EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << after;
    };
    show_findings(form->Handle(), lines,
                  {[&](HWND box) {
                       edit = child_of_class(box, kTextViewClass);
                       ok = child_of_class(box, L"Button");
                       EXPECT_EQ(GetFocus(), ok);
                       EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
                       hold_keys({});
                       press_in_box(ok, VK_TAB);
                   },
                   [&](HWND) {
                       expect_text_focused_at_top("Tab from OK");
                       press_in_box(edit, VK_TAB);
                   },
                   [&](HWND) {
                       EXPECT_EQ(GetFocus(), ok) << "Tab from the text";
                       hold_keys({VK_SHIFT});
                       press_in_box(ok, VK_TAB);
                   },
                   [&](HWND) {
                       expect_text_focused_at_top("Shift+Tab from OK");
                       press_in_box(edit, VK_TAB);
                   },
                   [&](HWND) {
                       EXPECT_EQ(GetFocus(), ok) << "Shift+Tab from the text";
                       hold_keys({});
                       press_in_box(ok, VK_TAB);
                   },
                   [&](HWND) {
                       hold_keys({VK_CONTROL});
                       press_in_box(edit, 'A');
                   },
                   [&](HWND) {
                       hold_keys({});
                       EXPECT_EQ(selection_of(edit),
                                 (Selection{0, static_cast<DWORD>(GetWindowTextLengthW(edit))}));
                       press_in_box(edit, VK_RETURN);
                   }});
    hold_keys({});
}

std::wstring clipboard_text() {
    if (!OpenClipboard(nullptr)) return L"(the clipboard could not be opened)";
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    return copied;
}

// The box's text is a view of our own: it wraps a line wider than the box
// at its last space that fits and loses no character, and the keys and the
// mouse select as in an edit control.
TEST_F(MainForm, FindingsTextWrapsAndSelectsAsAnEditControlDoes) {
    std::wstring long_line = L"Page7:";
    for (int n = 0; n < 120; ++n) long_line += L" 値" + std::to_wstring(n);
    const std::vector<std::wstring> lines{L"Page1: 番号が 50 を超えています", long_line,
                                          L"Page9: 最後"};
    const std::wstring text =
        kHeading + L"\r\n" + lines[0] + L"\r\n" + long_line + L"\r\n" + lines[2];
    HWND view = nullptr;
    const auto selection = [&] { return selection_of(view); };
    const auto press = [&](WPARAM key, std::initializer_list<int> held = {}) {
        hold_keys(held);
        SendMessageW(view, WM_KEYDOWN, key, 0);
        hold_keys({});
    };
    show_findings(
        form->Handle(), lines,
        {[&](HWND box) {
             view = child_of_class(box, kTextViewClass);
             ASSERT_EQ(whole_text_of(view), text);
             // The rows: each within the width, together the text less its line breaks.
             RECT format{};
             SendMessageW(view, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
             const HDC dc = GetDC(view);
             const HGDIOBJ old =
                 SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(view, WM_GETFONT, 0, 0)));
             const auto rows = static_cast<int>(SendMessageW(view, EM_GETLINECOUNT, 0, 0));
             EXPECT_GT(rows, 5);  // the long line takes several
             std::wstring joined;
             for (int row = 0; row < rows; ++row) {
                 const auto start =
                     static_cast<std::size_t>(SendMessageW(view, EM_LINEINDEX, row, 0));
                 const auto length =
                     static_cast<std::size_t>(SendMessageW(view, EM_LINELENGTH, start, 0));
                 const std::wstring shown = text.substr(start, length);
                 SIZE extent{};
                 GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
                 EXPECT_LE(extent.cx, format.right - format.left) << row;
                 // A wrapped row ends after a space, never inside a word.
                 if (start + length < text.size() && text[start + length] != L'\r')
                     EXPECT_EQ(shown.back(), L' ') << row;
                 joined += shown;
             }
             SelectObject(dc, old);
             ReleaseDC(view, dc);
             std::wstring without_breaks = text;
             std::erase(without_breaks, L'\r');
             std::erase(without_breaks, L'\n');
             EXPECT_EQ(joined, without_breaks);

             // Keys: Shift+Down from the top selects the heading and its line break.
             SetFocus(view);
             press(VK_DOWN, {VK_SHIFT});
             EXPECT_EQ(selection(), (Selection{0, static_cast<DWORD>(kHeading.size() + 2)}));
             press(VK_END, {VK_SHIFT});
             EXPECT_EQ(selection(),
                       (Selection{0, static_cast<DWORD>(kHeading.size() + 2 + lines[0].size())}));
             press(VK_RIGHT);  // no Shift: the selection goes, the caret moves over the line break
             EXPECT_EQ(selection().start,
                       static_cast<DWORD>(kHeading.size() + 2 + lines[0].size() + 2));
             EXPECT_EQ(selection().end, selection().start);
             press(VK_LEFT);
             EXPECT_EQ(selection().start,
                       static_cast<DWORD>(kHeading.size() + 2 + lines[0].size()));
             press(VK_END, {VK_CONTROL});
             EXPECT_EQ(selection(), (Selection{static_cast<DWORD>(text.size()),
                                               static_cast<DWORD>(text.size())}));
             press(VK_HOME, {VK_CONTROL, VK_SHIFT});
             EXPECT_EQ(selection(), (Selection{0, static_cast<DWORD>(text.size())}));
             press(VK_HOME, {VK_CONTROL});
             EXPECT_EQ(selection(), (Selection{0, 0}));

             // The mouse: a click at the start of the second row, a drag to the third.
             const int line_height =
                 visible_lines(view) > 0 ? (format.bottom - format.top) / visible_lines(view) : 1;
             SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON,
                          MAKELPARAM(format.left, line_height + line_height / 2));
             SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON,
                          MAKELPARAM(format.left, 2 * line_height + line_height / 2));
             SendMessageW(view, WM_LBUTTONUP, 0,
                          MAKELPARAM(format.left, 2 * line_height + line_height / 2));
             EXPECT_EQ(selection(),
                       (Selection{static_cast<DWORD>(kHeading.size() + 2),
                                  static_cast<DWORD>(kHeading.size() + 2 + lines[0].size() + 2)}));
             // A click between the fifth and sixth character of that row;
             // Down and Up again come back to the same place.
             const HDC measuring = GetDC(view);
             const HGDIOBJ before = SelectObject(
                 measuring, reinterpret_cast<HFONT>(SendMessageW(view, WM_GETFONT, 0, 0)));
             SIZE five{};
             GetTextExtentPoint32W(measuring, lines[0].c_str(), 5, &five);
             SIZE six{};
             GetTextExtentPoint32W(measuring, lines[0].c_str(), 6, &six);
             SelectObject(measuring, before);
             ReleaseDC(view, measuring);
             const LPARAM between = MAKELPARAM(format.left + (five.cx + six.cx) / 2 - 1,
                                               line_height + line_height / 2);
             SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, between);
             SendMessageW(view, WM_LBUTTONUP, 0, between);
             const auto fifth = static_cast<DWORD>(kHeading.size() + 2 + 5);
             EXPECT_EQ(selection(), (Selection{fifth, fifth}));
             press(VK_DOWN);
             const auto next_row = static_cast<DWORD>(SendMessageW(view, EM_LINEINDEX, 2, 0));
             EXPECT_GT(selection().start, next_row);
             EXPECT_LT(selection().start, next_row + 10);
             press(VK_UP);
             EXPECT_EQ(selection(), (Selection{fifth, fifth}));
             SendMessageW(view, EM_SETSEL, kHeading.size() + 2,
                          kHeading.size() + 2 + lines[0].size() + 2);
             // Ctrl+C copies what is selected.
             hold_keys({VK_CONTROL});
             press_in_box(view, 'C');
         },
         [&](HWND box) {
             hold_keys({});
             EXPECT_EQ(clipboard_text(), lines[0] + L"\r\n");
             // Its menu's Copy (WM_COPY): the selection, or with none the whole text.
             SendMessageW(view, EM_SETSEL, 2, 5);
             SendMessageW(view, WM_COPY, 0, 0);
             EXPECT_EQ(clipboard_text(), text.substr(2, 3));
             SendMessageW(view, EM_SETSEL, 7, 7);
             SendMessageW(view, WM_COPY, 0, 0);
             EXPECT_EQ(clipboard_text(), text);
             press_in_box(child_of_class(box, L"Button"), VK_ESCAPE);
         }});
}

// The text's own menu, as an edit control has one: Copy and Select all.
TEST_F(MainForm, FindingsTextHasAMenuToCopyAndSelectAll) {
    std::vector<std::wstring> items;
    show_findings(form->Handle(), {L"Page51: 番号が 50 を超えているため、変換されませんでした"},
                  {[&](HWND box) {
                       const HWND view = child_of_class(box, kTextViewClass);
                       RECT r{};
                       GetWindowRect(view, &r);
                       PostMessageW(view, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view),
                                    MAKELPARAM(r.left + 5, r.top + 5));
                   },
                   [&](HWND) {
                       // Runs inside the menu's own loop once it is up.
                       const HWND menu_window = FindWindowW(L"#32768", nullptr);
                       ASSERT_NE(menu_window, nullptr);
                       const auto menu =
                           reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
                       for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                           wchar_t name[64] = {};
                           GetMenuStringW(menu, static_cast<UINT>(i), name, 64, MF_BYPOSITION);
                           items.emplace_back(name);
                       }
                       EndMenu();
                   },
                   [&](HWND box) { press_in_box(child_of_class(box, L"Button"), VK_ESCAPE); }});
    EXPECT_EQ(items, (std::vector<std::wstring>{kCopyMenuText, kSelectAllMenuText}));
}

// A long list scrolls by the wheel and by the scroll bar.
TEST_F(MainForm, FindingsTextScrolls) {
    std::vector<std::wstring> lines;
    for (int n = 0; n < 500; ++n) lines.push_back(L"Page" + std::to_wstring(n) + L": 行");
    show_findings(form->Handle(), lines, {[&](HWND box) {
                      const HWND view = child_of_class(box, kTextViewClass);
                      EXPECT_EQ(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
                      SendMessageW(view, WM_MOUSEWHEEL,
                                   MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
                      EXPECT_EQ(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
                      SendMessageW(view, WM_VSCROLL, SB_LINEUP, 0);
                      EXPECT_EQ(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
                      SendMessageW(view, WM_VSCROLL, SB_BOTTOM, 0);
                      EXPECT_EQ(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0),
                                501 - visible_lines(view));
                      EXPECT_EQ(GetScrollPos(view, SB_VERT), 501 - visible_lines(view));
                      press_in_box(child_of_class(box, L"Button"), VK_RETURN);
                  }});
}

// Moved to a monitor of 144 DPI, the box takes the suggested rectangle and
// scales its font, icon and button.
TEST_F(MainForm, FindingsBoxFollowsTheDpi) {
    if (screen_dpi() != 96)
        GTEST_SKIP() << "the sizes are those at 96 DPI; this screen has " << screen_dpi();
    show_findings(form->Handle(), {L"Page51: 番号が 50 を超えているため、変換されませんでした"},
                  {[&](HWND box) {
                      const HWND ok = child_of_class(box, L"Button");
                      EXPECT_EQ(window_rect_of(ok).right - window_rect_of(ok).left, 75);
                      RECT suggested{40, 30, 40 + 700, 30 + 400};
                      SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(144, 144),
                                   reinterpret_cast<LPARAM>(&suggested));
                      const RECT outer = window_rect_of(box);
                      EXPECT_EQ(outer.left, 40);
                      EXPECT_EQ(outer.right - outer.left, 700);
                      EXPECT_EQ(outer.bottom - outer.top, 400);
                      const RECT button = window_rect_of(ok);
                      EXPECT_EQ(button.right - button.left, 113);  // 75 × 1.5, rounded
                      EXPECT_EQ(button.bottom - button.top, 38);   // 25 × 1.5, rounded
                      LOGFONTW font{};
                      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(
                                     child_of_class(box, kTextViewClass), WM_GETFONT, 0, 0)),
                                 sizeof font, &font);
                      EXPECT_EQ(font.lfHeight, -18);
                      PostMessageW(box, WM_CLOSE, 0, 0);  // the close box
                  }});
}

bool under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The real open dialog, `previous` in its file-name box; the steps run once it is up.
std::optional<std::wstring> choose_in_real_dialog(HWND owner, const std::wstring& previous,
                                                  std::vector<std::function<void(HWND)>> steps) {
    box_steps = std::move(steps);
    box_class = L"#32770";
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, next_box_step);
    TOpenDialog dialog;
    const auto chosen = dialog.choose(owner, previous);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(box_steps.empty()) << "the dialog closed before every step had run";
    return chosen;
}

constexpr int kFileNameBox = 0x47C;

// A full path of exactly `length` characters in the temporary folder.
std::wstring path_of_length(const std::filesystem::path& folder, std::size_t length) {
    std::wstring path = folder.wstring() + L"\\";
    path += std::wstring(length - path.size() - 4, L'n') + L".qpd";
    return path;
}

// Types `typed` into the dialog's file-name box and confirms it; `offered`
// receives what the box held before.
std::function<void(HWND)> confirm_typed(const std::wstring& typed, std::wstring& offered) {
    return [typed, &offered](HWND dialog) {
        offered = text_of(GetDlgItem(dialog, kFileNameBox));
        SetWindowTextW(GetDlgItem(dialog, kFileNameBox), typed.c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
}

// The file-name box holds 260 characters with the terminating null: a
// dropped path longer than that is not offered cut short, and the longest
// name that fits is confirmed whole.
TEST_F(MainForm, OpenDialogOffersNoNameCutShort) {
    const qel::test::TempFolder folder;
    const std::wstring longest = path_of_length(folder.path(), kPathCapacity - 1);
    const std::wstring too_long = path_of_length(folder.path(), kPathCapacity + 40);
    std::wstring offered;
    EXPECT_EQ(choose_in_real_dialog(form->Handle(), too_long, {confirm_typed(longest, offered)}),
              longest);
    EXPECT_EQ(offered, L"");
    EXPECT_EQ(choose_in_real_dialog(form->Handle(), longest, {confirm_typed(longest, offered)}),
              longest);
    // The dialog opens the folder and shows the name alone.
    EXPECT_EQ(offered, std::filesystem::path(longest).filename().wstring());
}

// A typed name longer than the box: the dialog fails, which is no confirmation.
TEST_F(MainForm, OpenDialogTypedNameOverTheBoxIsNotConfirmed) {
    if (under_wine())
        GTEST_SKIP() << "Wine 8's open dialog crashes on a typed name over 260 characters";
    const qel::test::TempFolder folder;
    std::wstring offered;
    EXPECT_EQ(choose_in_real_dialog(
                  form->Handle(), L"",
                  {confirm_typed(path_of_length(folder.path(), kPathCapacity + 40), offered)}),
              std::nullopt);
}

// The face GDI really gives for a request, and the width of `text` in it.
struct Measured {
    std::wstring face;
    int width;
};

Measured measure(HFONT font, const wchar_t* text) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    return {face, extent.cx};
}

// The caption's close box is a Marlett glyph: any other face draws a letter there.
TEST(Fonts, MarlettIsGivenMarlett) {
    LOGFONTW wanted{};
    wanted.lfHeight = -13;
    wanted.lfCharSet = SYMBOL_CHARSET;
    wcscpy(wanted.lfFaceName, L"Marlett");
    const GdiFont marlett(CreateFontIndirectW(&wanted));
    EXPECT_EQ(measure(marlett.get(), L"r").face, L"Marlett");
}

// The window's face at its size gives the self-sizing labels the widths of
// the original form: on Windows the face itself, in the project's Wine
// prefix the font it is mapped to.
TEST(Fonts, FormFaceMeasuresTheLabelsAsTheOriginal) {
    const GdiFont font = create_form_font(96);
    EXPECT_EQ(measure(font.get(), kLabel1.text).width, kLabel1.width);
    EXPECT_EQ(measure(font.get(), kLabel3.text).width, kLabel3.width);
}

TEST(ApplicationWindow, CarriesTitleAndIconAndHandsCloseToTheForm) {
    const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    TApplication app(GetModuleHandleW(nullptr), L"qelconv", icon, icon);
    EXPECT_EQ(text_of(app.Handle()), L"qelconv");
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(app.Handle(), WM_GETICON, ICON_BIG, 0)), icon);
    EXPECT_TRUE(IsWindowVisible(app.Handle()));
    RECT box{};
    GetWindowRect(app.Handle(), &box);
    EXPECT_EQ(box.right - box.left, 0);  // nothing of it shows on the desktop

    FakeDialog dialog;
    FakeBoxes boxes;
    FakeConverter converter;
    register_form_class(GetModuleHandleW(nullptr));
    TForm1 form(GetModuleHandleW(nullptr), FormServices{dialog, boxes, converter}, false,
                app.Handle());
    app.SetMainForm(form.Handle());
    EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), app.Handle());
    SendMessageW(app.Handle(), WM_CLOSE, 0, 0);  // closing from the task bar
    pump();
    EXPECT_FALSE(IsWindow(form.Handle()));
}

// The task bar closes the program through the application window, also
// while a box of a run or the open dialog is up: that box, and the error box
// of a failed run, are seen to the end; the program closes after them.
TEST(ApplicationWindow, ClosingFromTheTaskBarWaitsForTheRunsBoxes) {
    const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    TApplication app(GetModuleHandleW(nullptr), L"qelconv", icon, icon);
    FakeDialog dialog;
    FakeBoxes boxes;
    FakeConverter converter;
    register_form_class(GetModuleHandleW(nullptr));
    TForm1 form(GetModuleHandleW(nullptr), FormServices{dialog, boxes, converter}, false,
                app.Handle());
    app.SetMainForm(form.Handle());
    converter.form = form.Handle();
    const HWND handle = form.Handle();
    std::vector<bool> alive;
    const auto close_from_task_bar = [&](HWND owner) {
        SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        pump();
        alive.push_back(IsWindow(owner) != FALSE);
    };
    dialog.answer = L"C:\\pages.qpd";
    dialog.while_up = close_from_task_bar;
    form.Button1Click();
    EXPECT_EQ(alive, std::vector<bool>{true});
    pump();
    ASSERT_FALSE(IsWindow(handle));  // closed once the dialog was

    TForm1 second(GetModuleHandleW(nullptr), FormServices{dialog, boxes, converter}, false,
                  app.Handle());
    app.SetMainForm(second.Handle());
    converter.form = second.Handle();
    dialog.while_up = nullptr;
    second.Button1Click();
    converter.failure = "ファイル C:\\app\\BTN.STATIC.BIN を作成できません";
    boxes.while_up = [&](HWND owner) {
        if (boxes.shown.size() == 1) close_from_task_bar(owner);  // during 完了です
        alive.push_back(IsWindow(owner) != FALSE);
    };
    const HWND second_handle = second.Handle();
    second.Button2Click();
    EXPECT_EQ(boxes.shown, (std::vector<std::wstring>{
                               L"done", L"ファイル C:\\app\\BTN.STATIC.BIN を作成できません"}));
    EXPECT_EQ(alive, (std::vector<bool>{true, true, true, true}));
    pump();
    EXPECT_FALSE(IsWindow(second_handle));
}

struct TitleCase {
    const wchar_t* path;
    const wchar_t* title;
};

class ApplicationTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitle, FollowsTheProgramFileName) {
    EXPECT_EQ(application_title(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplicationTitle,
                         testing::Values(TitleCase{L"C:\\tools\\qelConv.exe", L"qelconv"},
                                         TitleCase{L"C:\\a.b\\QELCONV.EXE", L"Qelconv"},
                                         TitleCase{L"C:\\x\\my.tool.exe", L"my"},
                                         TitleCase{L"Conv", L"Conv"},
                                         TitleCase{L"C:\\x\\ÄBC.exe", L"Äbc"}));

}  // namespace
}  // namespace qel::window
