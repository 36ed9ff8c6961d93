#include "findings_dialog.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "clipboard.h"
#include "window_dpi.h"
#include "window_object.h"

namespace qel::window {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// At 96 DPI.
constexpr int kMargin = 12;
constexpr int kGap = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kMinTextWidth = 280;

// The text is never wider or taller than this share of the monitor's work area.
constexpr int kScreenShareNumerator = 2;
constexpr int kScreenShareDenominator = 3;

RECT work_area_of(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return monitor.rcWork;
}

}  // namespace

void register_findings_class(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FindingsDialog::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFindingsClass;
    RegisterClassExW(&wc);
}

FindingsDialog::FindingsDialog(HWND owner, const std::wstring& caption, std::wstring text)
    : owner_(owner), text_(std::move(text)) {
    const auto instance = GetModuleHandleW(nullptr);
    register_findings_class(instance);
    handle_ = CreateWindowExW(kExStyle, kFindingsClass, caption.c_str(), kStyle, 0, 0, 0, 0, owner,
                              nullptr, instance, this);
    if (!handle_) throw std::runtime_error("the findings box could not be created");
}

FindingsDialog::~FindingsDialog() {
    if (handle_) DestroyWindow(handle_);
    if (icon_) DestroyIcon(icon_);
}

LRESULT CALLBACK FindingsDialog::WindowProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
    return route_to_object<FindingsDialog, &FindingsDialog::handle_,
                           &FindingsDialog::HandleMessage>(window, message, wparam, lparam);
}

void FindingsDialog::ApplyDpi(int dpi) {
    dpi_ = dpi;
    font_ = create_form_font(dpi);
    for (const HWND control : {text_box_, ok_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    // The system's own warning icon, drawn for this size rather than stretched.
    const int size = system_metric(SM_CXICON, dpi);
    const auto icon =
        static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, size, size, 0));
    SendMessageW(icon_box_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (icon_) DestroyIcon(icon_);
    icon_ = icon;
}

SIZE FindingsDialog::ChromeSize() const {
    const int icon = system_metric(SM_CXICON, dpi_);
    const int scroll_bar = system_metric(SM_CXVSCROLL, dpi_);
    const DWORD margins = static_cast<DWORD>(SendMessageW(text_box_, EM_GETMARGINS, 0, 0));
    const int text_padding = LOWORD(margins) + HIWORD(margins) + scroll_bar + Scale(4);
    return {2 * Scale(kMargin) + icon + Scale(kGap) + text_padding,
            3 * Scale(kMargin) + Scale(kButtonHeight)};
}

// The most the text may take: its share of the work area, less the rest.
SIZE FindingsDialog::MaxTextSize() const {
    const RECT work = work_area_of(owner_ ? owner_ : handle_);
    const SIZE chrome = ChromeSize();
    const SIZE frame = frame_size({0, 0}, kStyle, kExStyle, dpi_);
    const int screen_width =
        (work.right - work.left) * kScreenShareNumerator / kScreenShareDenominator;
    const int screen_height =
        (work.bottom - work.top) * kScreenShareNumerator / kScreenShareDenominator;
    return {std::max(Scale(kMinTextWidth), static_cast<int>(screen_width - chrome.cx - frame.cx)),
            std::max(system_metric(SM_CXICON, dpi_),
                     static_cast<int>(screen_height - chrome.cy - frame.cy))};
}

int FindingsDialog::LineHeight() const {
    const HDC dc = GetDC(text_box_);
    const HGDIOBJ old = SelectObject(dc, font_.get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(text_box_, dc);
    return std::max(1, static_cast<int>(metrics.tmHeight));
}

// Wide enough for the longest line within the share of the work area. The
// height is not worked out here: the text itself says how many rows it takes
// at that width (see FitHeightToText).
int FindingsDialog::TextWidth() const {
    return std::clamp(text_view_->WidestLine(), Scale(kMinTextWidth),
                      static_cast<int>(MaxTextSize().cx));
}

void FindingsDialog::SetClientSize(SIZE client) {
    const SIZE outer = frame_size(client, kStyle, kExStyle, dpi_);
    SetWindowPos(handle_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// As tall as the text laid out by the text view, up to the cap; a longer
// text scrolls. A shorter one needs no scroll bar, and without it the text
// is wider, so it is counted again.
void FindingsDialog::FitHeightToText() {
    const int line_height = LineHeight();
    const SIZE chrome = ChromeSize();
    const int max_height = static_cast<int>(MaxTextSize().cy);
    RECT client{};
    GetClientRect(handle_, &client);
    const auto lines = [this] {
        return static_cast<int>(SendMessageW(text_box_, EM_GETLINECOUNT, 0, 0));
    };
    int height = lines() * line_height;
    const bool scrolls = height > max_height;
    ShowScrollBar(text_box_, SB_VERT, scrolls);
    if (!scrolls) height = lines() * line_height;
    height = std::clamp(height, system_metric(SM_CXICON, dpi_), max_height);
    if (height + chrome.cy != client.bottom)
        SetClientSize({client.right, static_cast<LONG>(height + chrome.cy)});
}

void FindingsDialog::FitScrollBar() {
    ShowScrollBar(text_box_, SB_VERT, TRUE);
    const int lines = static_cast<int>(SendMessageW(text_box_, EM_GETLINECOUNT, 0, 0));
    RECT format{};
    SendMessageW(text_box_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    ShowScrollBar(text_box_, SB_VERT, lines * LineHeight() > format.bottom - format.top);
}

void FindingsDialog::Layout() {
    RECT client_rect{};
    GetClientRect(handle_, &client_rect);
    const int width = client_rect.right;
    const int height = client_rect.bottom;
    const int margin = Scale(kMargin);
    const int icon = system_metric(SM_CXICON, dpi_);
    const int button_width = Scale(kButtonWidth);
    const int button_height = Scale(kButtonHeight);
    SetWindowPos(icon_box_, nullptr, margin, margin, icon, icon, SWP_NOZORDER | SWP_NOACTIVATE);
    const int text_left = margin + icon + Scale(kGap);
    SetWindowPos(text_box_, nullptr, text_left, margin, std::max(0, width - text_left - margin),
                 std::max(0, height - 3 * margin - button_height), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(ok_, nullptr, width - margin - button_width, height - margin - button_height,
                 button_width, button_height, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(handle_, nullptr, TRUE);
}

bool FindingsDialog::CopyShortcut(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != 'C' || GetKeyState(VK_CONTROL) >= 0 ||
        (message.hwnd != handle_ && !IsChild(handle_, message.hwnd)))
        return false;
    // The text copies its selection (or, with none, all of it) when it has
    // the focus; elsewhere in the box the whole text is copied.
    if (GetFocus() == text_box_) {
        SendMessageW(text_box_, WM_COPY, 0, 0);
    } else {
        copy_to_clipboard(handle_, text_);
    }
    return true;
}

bool FindingsDialog::SelectAllShortcut(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != 'A' || GetKeyState(VK_CONTROL) >= 0 ||
        (message.hwnd != handle_ && !IsChild(handle_, message.hwnd)))
        return false;
    SendMessageW(text_box_, EM_SETSEL, 0, -1);
    return true;
}

void FindingsDialog::Close() {
    closed_ = true;
    // A sent message does not end the wait for a posted one: wake the loop.
    PostMessageW(handle_, WM_NULL, 0, 0);
}

void FindingsDialog::ShowModal() {
    const bool owner_enabled = owner_ && IsWindowEnabled(owner_);
    if (owner_) EnableWindow(owner_, FALSE);
    // The text goes in once (each line is measured then), and the box takes
    // the width of its longest line with the scroll bar shown.
    SetWindowTextW(text_box_, text_.c_str());
    SetClientSize({TextWidth() + ChromeSize().cx, MaxTextSize().cy + ChromeSize().cy});
    ShowScrollBar(text_box_, SB_VERT, TRUE);
    // The caret at the top, with the heading in sight.
    SendMessageW(text_box_, EM_SETSEL, 0, 0);
    SendMessageW(text_box_, WM_VSCROLL, SB_TOP, 0);
    FitHeightToText();
    // Centred over the owner, kept inside the work area of its monitor.
    RECT box{};
    GetWindowRect(handle_, &box);
    const SIZE outer{box.right - box.left, box.bottom - box.top};
    const RECT work = work_area_of(owner_ ? owner_ : handle_);
    RECT over = work;
    if (owner_) GetWindowRect(owner_, &over);
    const auto centred = [](LONG from, LONG to, LONG size, LONG work_from, LONG work_to) {
        return static_cast<int>(
            std::clamp((from + to - size) / 2, work_from, std::max(work_from, work_to - size)));
    };
    const int left = centred(over.left, over.right, outer.cx, work.left, work.right);
    const int top = centred(over.top, over.bottom, outer.cy, work.top, work.bottom);
    SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(handle_, SW_SHOW);
    SetFocus(ok_);
    MSG message{};
    while (!closed_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // Quitting: the box goes, and the loop outside sees the quit too.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (SelectAllShortcut(message) || CopyShortcut(message) ||
            IsDialogMessageW(handle_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The owner is enabled before the box goes, so that it, and not another
    // program, becomes the active window.
    if (owner_enabled) EnableWindow(owner_, TRUE);
    DestroyWindow(handle_);
}

LRESULT FindingsDialog::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE: {
            const auto instance =
                reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE));
            icon_box_ = CreateWindowExW(0, L"STATIC", nullptr,
                                        WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL, 0, 0,
                                        0, 0, handle_, nullptr, instance, nullptr);
            // Word-wrapped (no horizontal scrolling), so no line is cut at the side.
            try {
                text_view_ = std::make_unique<TextView>(handle_, WS_TABSTOP | WS_VSCROLL);
            } catch (const std::exception&) {
                return -1;
            }
            text_box_ = text_view_->Handle();
            ok_ = CreateWindowExW(
                0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0,
                0, handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
            if (!icon_box_ || !text_box_ || !ok_) return -1;
            ApplyDpi(window_dpi(owner_ ? owner_ : handle_));
            return 0;
        }
        case WM_SIZE:
            Layout();
            return 0;
        case WM_DPICHANGED: {
            const RECT suggested = *reinterpret_cast<const RECT*>(lparam);
            ApplyDpi(HIWORD(wparam));
            SetWindowPos(handle_, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            Layout();
            // The suggested size stays: only the scroll bar follows the text.
            FitScrollBar();
            return 0;
        }
        case DM_GETDEFID:
            return MAKELRESULT(IDOK, DC_HASDEFID);
        case WM_COMMAND:
            // OK, Enter (IDOK) and Esc (IDCANCEL) all close it.
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) Close();
            return 0;
        case WM_CLOSE:
            Close();
            return 0;
        default:
            return DefWindowProcW(handle_, message, wparam, lparam);
    }
}

}  // namespace qel::window
