#include "main_form.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "form_texts.h"
#include "message_pump.h"
#include "wide_text.h"
#include "window_dpi.h"
#include "window_object.h"

namespace qel::window {
namespace {

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// A dialog frame: no sizing border, and no icon in the title bar.
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME;

HWND create_control(HWND parent, const wchar_t* window_class, const ControlLayout& layout,
                    DWORD style) {
    return CreateWindowExW(0, window_class, layout.text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                           nullptr);
}

// Hands the shell's memory for a drop back, however the drop is taken.
class DroppedFiles {
  public:
    explicit DroppedFiles(HDROP drop) : drop_(drop) {}
    ~DroppedFiles() { DragFinish(drop_); }
    DroppedFiles(const DroppedFiles&) = delete;
    DroppedFiles& operator=(const DroppedFiles&) = delete;

  private:
    HDROP drop_;
};

}  // namespace

// Marks the form busy for one command. Messages are still dispatched while
// it runs (a modal box or dialog has its own loop), so a posted click, drop
// or close could otherwise act in the middle of it. A close that came
// meanwhile is carried out once the command is over.
class BusyScope {
  public:
    explicit BusyScope(TForm1& form) : form_(form) { form_.busy_ = true; }
    ~BusyScope() {
        form_.busy_ = false;
        if (form_.close_asked_ && form_.handle_) PostMessageW(form_.handle_, WM_CLOSE, 0, 0);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TForm1& form_;
};

void register_form_class(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TForm1::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
}

TForm1::TForm1(HINSTANCE instance, const FormServices& services, bool quit_on_close, HWND owner)
    : dlgOpen(services.dialog),
      boxes_(services.boxes),
      converter_(services.converter),
      quit_on_close_(quit_on_close) {
    const DWORD ex_style = kFormExStyle | (owner ? 0 : WS_EX_APPWINDOW);
    handle_ = CreateWindowExW(ex_style, kWindowClass, kCaption, kFormStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 0, 0, owner, nullptr, instance, this);
    if (!handle_) throw std::runtime_error("the main window could not be created");
}

TForm1::~TForm1() {
    if (handle_) {
        quit_on_close_ = false;
        DestroyWindow(handle_);
    }
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return route_to_object<TForm1, &TForm1::handle_, &TForm1::HandleMessage>(window, message,
                                                                             wparam, lparam);
}

void TForm1::CreateControls() {
    // Creation order is tab order: 変換 first, then 参照.
    Button2 =
        create_control(handle_, L"BUTTON", kButton2, WS_TABSTOP | WS_DISABLED | BS_DEFPUSHBUTTON);
    Button1 = create_control(handle_, L"BUTTON", kButton1, WS_TABSTOP | BS_PUSHBUTTON);
    Label1 = create_control(handle_, L"STATIC", kLabel1, SS_LEFTNOWORDWRAP | SS_NOPREFIX);
    // Label 2 keeps its width whatever the face: on one line, so that a face
    // a pixel or two wider (as Wine's stand-ins are) cuts only the blank end
    // of its last character's cell instead of wrapping that character out of
    // sight below the label.
    Label2 = create_control(handle_, L"STATIC", kLabel2, SS_LEFTNOWORDWRAP | SS_NOPREFIX);
    Label3 = create_control(handle_, L"STATIC", kLabel3, SS_LEFTNOWORDWRAP | SS_NOPREFIX);
    last_focus_ = Button1;
}

void TForm1::ApplyLayout(int dpi) {
    dpi_ = dpi;
    GdiFont font = create_form_font(dpi);
    const HDC dc = GetDC(handle_);
    const HGDIOBJ old = SelectObject(dc, font.get());
    const auto place = [&](HWND control, const ControlLayout& layout, bool sizes_to_text) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
        int width = Scale(layout.width);
        if (sizes_to_text) {
            // Labels other than 2 grow or shrink with their text, as on the original form.
            SIZE extent{};
            GetTextExtentPoint32W(dc, layout.text, static_cast<int>(wcslen(layout.text)), &extent);
            width = extent.cx;
        }
        SetWindowPos(control, nullptr, Scale(layout.left), Scale(layout.top), width,
                     Scale(layout.height), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(Button2, kButton2, false);
    place(Button1, kButton1, false);
    place(Label1, kLabel1, true);
    place(Label2, kLabel2, false);
    place(Label3, kLabel3, true);
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    // Only now that no control holds the old font any more may it go.
    font_ = std::move(font);
    InvalidateRect(handle_, nullptr, TRUE);
}

SIZE TForm1::FrameSize() const {
    return frame_size({Scale(kClientWidth), Scale(kClientHeight)}, kFormStyle,
                      static_cast<DWORD>(GetWindowLongW(handle_, GWL_EXSTYLE)), dpi_);
}

void TForm1::Show() {
    if (!centred_) {
        // Centred once on the whole desktop, all monitors together.
        const auto centre = [this] {
            RECT box{};
            GetWindowRect(handle_, &box);
            const int width = box.right - box.left;
            const int height = box.bottom - box.top;
            const int left = std::max(0, (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2);
            const int top = std::max(0, (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2);
            SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        };
        const int dpi_before = dpi_;
        centre();
        // Landing on a monitor of another DPI resized the window: centre that size.
        if (dpi_ != dpi_before) centre();
        centred_ = true;
    }
    // Windows ignores the command of a process's first ShowWindow when the
    // starter gave a show state (a shortcut's "Run: Maximized" or
    // "Minimized"), and that call may be this one. The frame is fixed, so a
    // state other than normal is undone at once.
    ShowWindow(handle_, SW_SHOWNORMAL);
    if (IsZoomed(handle_) || IsIconic(handle_) || !IsWindowVisible(handle_))
        ShowWindow(handle_, SW_RESTORE);
    UpdateWindow(handle_);
    SetFocus(Button1);
}

bool TForm1::PreTranslateMessage(MSG& message) {
    return handle_ && IsDialogMessageW(handle_, &message);
}

void TForm1::Button1Click() {
    if (busy_) return;
    const BusyScope busy(*this);
    if (const auto chosen = dlgOpen.choose(handle_, source_name_)) {
        source_name_ = *chosen;
        EnableWindow(Button2, TRUE);
    }
    SetFocus(Button1);
}

void TForm1::Button2Click() {
    if (busy_) return;
    const BusyScope busy(*this);
    // A quit that comes meanwhile would end a box before it was seen.
    const QuitHeldBack quit;
    EnableWindow(handle_, FALSE);
    std::wstring failure;
    bool failed = false;
    std::vector<std::wstring> left_out;
    running_ = true;
    ShowRunCursor();
    try {
        // The window keeps answering (it repaints, moves, shows the wait
        // cursor) while the run works on a thread of its own.
        run_while_answering([&] { left_out = converter_.convert(source_name_); });
    } catch (const std::exception& e) {
        failed = true;
        failure = to_wide(e.what());
    }
    running_ = false;
    ShowRunCursor();
    EnableWindow(handle_, TRUE);
    discard_queued_input();
    boxes_.completion(handle_);
    if (failed) {
        discard_queued_input();
        boxes_.error(handle_, failure);
    } else if (!left_out.empty()) {
        discard_queued_input();
        boxes_.findings(handle_, left_out);
    }
}

// The cursor changes when it next moves; over the window it changes now.
void TForm1::ShowRunCursor() const {
    POINT at{};
    if (!GetCursorPos(&at)) return;
    const HWND under = WindowFromPoint(at);
    if (under != handle_ && !IsChild(handle_, under)) return;
    SetCursor(LoadCursorW(nullptr, running_ ? IDC_WAIT : IDC_ARROW));
}

void TForm1::FormDropFiles(HDROP drop) {
    const DroppedFiles finished(drop);
    if (busy_ || DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) return;
    std::wstring path(DragQueryFileW(drop, 0, nullptr, 0), L'\0');
    if (path.empty() ||
        DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size() + 1)) != path.size())
        return;
    // A folder is no page file; a name that is not there came from no Explorer.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    source_name_ = std::move(path);
    EnableWindow(Button2, TRUE);
    // Dropping does not activate the window: the focus goes to 参照 when it is.
    last_focus_ = Button1;
    if (GetActiveWindow() == handle_) SetFocus(Button1);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE: {
            DragAcceptFiles(handle_, TRUE);
            CreateControls();
            ApplyLayout(window_dpi(handle_));
            const SIZE frame = FrameSize();
            SetWindowPos(handle_, nullptr, 0, 0, frame.cx, frame.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DPICHANGED: {
            // Windows has chosen where the window goes and how big it is at
            // the new DPI (keeping it on the monitor the user moved it to).
            const RECT suggested = *reinterpret_cast<const RECT*>(lparam);
            ApplyLayout(HIWORD(wparam));
            SetWindowPos(handle_, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_COMMAND:
            if (HIWORD(wparam) == BN_CLICKED) {
                if (LOWORD(wparam) == kButton1Id) Button1Click();
                if (LOWORD(wparam) == kButton2Id && IsWindowEnabled(Button2)) Button2Click();
            }
            return 0;  // Esc arrives as IDCANCEL and does nothing
        case DM_GETDEFID: {
            // Enter presses the focused button; 変換 otherwise.
            const HWND focus = GetFocus();
            const int id = focus == Button1 ? kButton1Id : kButton2Id;
            return MAKELRESULT(id, DC_HASDEFID);
        }
        case WM_ACTIVATE:
            if (LOWORD(wparam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus && IsChild(handle_, focus)) last_focus_ = focus;
            } else if (last_focus_ && IsWindowEnabled(last_focus_)) {
                SetFocus(last_focus_);
            } else {
                SetFocus(Button1);
            }
            return 0;
        case WM_SETCURSOR:
            // Over the window and its controls alike (each asks its parent
            // first); a disabled window is asked with HTERROR.
            if (running_) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            return DefWindowProcW(handle_, message, wparam, lparam);
        case WM_DROPFILES:
            FormDropFiles(reinterpret_cast<HDROP>(wparam));
            return 0;
        case WM_CLOSE:
            // The task bar closes the program through the application window
            // even while a box of a run is up: the run's boxes finish first.
            if (busy_) {
                close_asked_ = true;
                return 0;
            }
            DestroyWindow(handle_);
            return 0;
        case WM_DESTROY:
            if (quit_on_close_) PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(handle_, message, wparam, lparam);
    }
}

}  // namespace qel::window
