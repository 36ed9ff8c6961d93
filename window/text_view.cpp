/*
 * Draws and scrolls a read-only text with a caret, a selection and a copy menu, answering many of
 * an edit control's messages. SetText cuts the text into lines, MeasureLines stores their widths,
 * and Reflow turns lines into the wrapped rows that painting, hit-testing and scrolling work on.
 * Lines and rows are offsets into text_, so a change of text must rebuild both before the caret is
 * placed. Keys and the mouse go through MoveCaret, which scrolls by way of EnsureCaretVisible; the
 * selection is whatever lies between anchor_ and caret_.
 */
#include "text_view.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "clipboard.h"
#include "form_texts.h"
#include "window_object.h"

namespace qel::window {
namespace {

// Menu IDs start at 1 because TrackPopupMenu returns 0 when nothing is chosen.
constexpr UINT kMenuCopy = 1;
constexpr UINT kMenuSelectAll = 2;

// Lines are the text between line breaks ("\r\n", or a lone "\n").
std::vector<std::pair<std::size_t, std::size_t>> split_lines(const std::wstring& text) {
    // Each pair is an offset and a length without the break: "a\r\nb" gives (0, 1) and (3, 1).
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != L'\n') continue;
        // The test against start keeps a "\n" at offset 0 from reading the character before the
        // text.
        const std::size_t end = at > start && text[at - 1] == L'\r' ? at - 1 : at;
        lines.emplace_back(start, end - start);
        start = at + 1;
    }
    // What follows the last break is a line even when empty, so an empty text gives one line and
    // "a\n" gives two.
    lines.emplace_back(start, text.size() - start);
    return lines;
}

// The font selected into a device context of the window for as long as it lives.
class FontDc {
  public:
    FontDc(HWND window, HFONT font)
        : window_(window), dc_(GetDC(window)), old_(SelectObject(dc_, font)) {}
    ~FontDc() {
        // The old font goes back first, so that the window's font is no longer selected when the
        // context is released.
        SelectObject(dc_, old_);
        ReleaseDC(window_, dc_);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND window_;
    // Members are initialised in the order declared here: old_ needs dc_, so it has to stay below
    // it.
    HDC dc_;
    HGDIOBJ old_;
};

// Measures in whatever font is selected into dc, so the caller must have selected font_ before.
int extent(HDC dc, const wchar_t* text, std::size_t length) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
    return static_cast<int>(size.cx);
}

}  // namespace

// Runs for every view made; registering the name again for the same instance fails harmlessly, and
// the first registration stays in use. No background brush is set, as Paint fills the background
// itself.
void register_text_view_class(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TextView::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = kTextViewClass;
    RegisterClassExW(&wc);
}

TextView::TextView(HWND parent, DWORD style) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    register_text_view_class(instance);
    // The returned handle is not taken: `this` travels as the creation parameter to WindowProc,
    // whose router is given handle_ to work with, and the check below relies on handle_ being set
    // by then.
    CreateWindowExW(0, kTextViewClass, nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                    nullptr, instance, this);
    if (!handle_) throw std::runtime_error("the text of the box could not be created");
    SetText(L"");  // one empty row: never none
}

LRESULT CALLBACK TextView::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return route_to_object<TextView, &TextView::handle_, &TextView::HandleMessage>(window, message,
                                                                                   wparam, lparam);
}

// Taken from the unwrapped lines, so the current wrapping does not change it; the margins are not
// included. Widths of 40 and 95 give 96.
int TextView::WidestLine() const {
    const int widest =
        line_widths_.empty() ? 0 : *std::max_element(line_widths_.begin(), line_widths_.end());
    return widest + 1;  // room for the caret after the last character
}

void TextView::SetText(std::wstring text) {
    text_ = std::move(text);
    lines_.clear();
    for (const auto& [start, length] : split_lines(text_)) lines_.push_back({start, length});
    // Reset before Reflow, which places the caret and would otherwise look up an index of the
    // previous text.
    caret_ = anchor_ = 0;
    top_row_ = 0;
    // A negative goal means that no column is remembered for Up and Down.
    caret_x_goal_ = -1;
    MeasureLines();
    // No real width equals -1, so Reflow wraps anew even though the window's width has not
    // changed.
    wrap_width_ = -1;
    Reflow();
}

void TextView::SetFont(HFONT font) {
    // The handle alone is stored, so the font has to live as long as this view draws or measures
    // with it.
    font_ = font;
    const FontDc dc(handle_, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    // At least 1, because VisibleRows and IndexAt divide by it.
    line_height_ = std::max(1, static_cast<int>(metrics.tmHeight));
    margin_ = std::max(1, static_cast<int>(metrics.tmAveCharWidth) / 2);
    // The new font changes both the widths and the margin, and Reflow compares one with the other,
    // so it comes last.
    MeasureLines();
    wrap_width_ = -1;
    Reflow();
}

// Once per text and font: a change of width only compares with these. A
// line's width is the sum of its characters' advances, each asked for once
// (measuring tens of thousands of lines one by one takes a good part of a
// second); where a line breaks is measured on the line itself.
void TextView::MeasureLines() {
    // One entry per line even without a window, since Reflow looks widths up by line number.
    line_widths_.assign(lines_.size(), 0);
    if (!handle_) return;
    const FontDc dc(handle_, font_);
    // One slot for each UTF-16 unit, -1 while not asked for yet. The cast below cannot give an
    // index outside the 0x10000 slots.
    std::vector<int> advance(0x10000, -1);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        int width = 0;
        const wchar_t* line = text_.data() + lines_[i].start;
        for (std::size_t k = 0; k < lines_[i].length; ++k) {
            int& known = advance[static_cast<std::uint16_t>(line[k])];
            // A character whose advance cannot be had this way is measured as a one-character text
            // instead.
            if (known < 0 && !GetCharWidth32W(dc.get(), line[k], line[k], &known))
                known = extent(dc.get(), line + k, 1);
            width += known;
        }
        line_widths_[i] = width;
    }
}

// The area the text is laid out in. With a client width of 200 and a margin of 4 it runs from 4 to
// 196; in a very narrow window it is still 1 pixel wide. Its height covers whole rows only.
RECT TextView::FormatRect() const {
    RECT client{};
    GetClientRect(handle_, &client);
    return {margin_, 0, std::max(margin_ + 1, static_cast<int>(client.right) - margin_),
            VisibleRows() * line_height_};
}

// Counts whole rows: a height of 100 with rows of 16 gives 6. It can be 0, so callers that need a
// step or a page raise it to 1.
int TextView::VisibleRows() const {
    RECT client{};
    GetClientRect(handle_, &client);
    return std::max(0, static_cast<int>(client.bottom) / line_height_);
}

// Only the lines wider than the text's width are measured again, to find
// where they break: after the last space that fits, or where the width ends.
void TextView::Reflow() {
    const RECT format = FormatRect();
    const int width = static_cast<int>(format.right - format.left);
    RECT client{};
    GetClientRect(handle_, &client);
    if (client.right <= 2 * margin_) {
        // Not sized yet: nothing is wrapped at a width that is not meant.
        rows_ = lines_;
        // Forgetting the width makes the first proper size wrap the text.
        wrap_width_ = -1;
    } else if (width != wrap_width_) {
        // Reached only when the width differs; a change of height alone keeps the rows and goes on
        // to the scroll bar.
        wrap_width_ = width;
        rows_.clear();
        rows_.reserve(lines_.size());
        // Created at the first line that is too wide, so a text that fits needs no device context.
        std::unique_ptr<FontDc> dc;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Row line = lines_[i];
            // An empty line gets its row too: the caret can stand on it, and it takes up height
            // when painted.
            if (line_widths_[i] <= width || line.length == 0) {
                rows_.push_back(line);
                continue;
            }
            if (!dc) dc = std::make_unique<FontDc>(handle_, font_);
            std::size_t at = line.start;
            std::size_t left = line.length;
            while (left > 0) {
                int fit = 0;
                SIZE size{};
                GetTextExtentExPointW(dc->get(), text_.data() + at, static_cast<int>(left), width,
                                      &fit, nullptr, &size);
                // At least one character is taken even if none fits; with 0 the loop would never
                // end.
                std::size_t take = std::clamp<std::size_t>(static_cast<std::size_t>(fit), 1, left);
                if (take < left) {
                    // Looks back for a space and breaks after it, leaving the space at the row's
                    // end. If 5 characters of "aaa bbb" fit, take drops to 4 and the rows are "aaa
                    // " and "bbb". Without a space past the first character, the row is cut at the
                    // width.
                    for (std::size_t k = take; k > 1; --k) {
                        if (text_[at + k - 1] == L' ') {
                            take = k;
                            break;
                        }
                    }
                }
                rows_.push_back({at, take});
                at += take;
                left -= take;
            }
        }
    }
    UpdateScrollBar();
    // Asking for the current row again lets the clamp act on the new row count: a top row of 30
    // becomes 12 when 20 rows are left and 8 are visible.
    ScrollTo(static_cast<long long>(top_row_));
    // Needed besides ScrollTo, which returns early when the top row stays the same although the
    // rows themselves may have changed.
    InvalidateRect(handle_, nullptr, FALSE);
    PlaceCaret();
}

void TextView::UpdateScrollBar() {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // The window it is on decides whether the bar is shown at all.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The range includes its last value, so 20 rows give 19. With a page of 8 the thumb then stops
    // at 12, the same limit ScrollTo uses.
    info.nMax = static_cast<int>(std::max<std::size_t>(rows_.size(), 1) - 1);
    info.nPage = static_cast<UINT>(VisibleRows());
    info.nPos = static_cast<int>(top_row_);
    SetScrollInfo(handle_, SB_VERT, &info, TRUE);
}

// Takes any row, negative or past the end, and clamps it, so callers can add and subtract freely.
// When everything fits, the limit is 0.
void TextView::ScrollTo(long long row) {
    const long long last = std::max(0LL, static_cast<long long>(rows_.size()) - VisibleRows());
    const auto top = static_cast<std::size_t>(std::clamp(row, 0LL, last));
    if (top == top_row_) return;
    top_row_ = top;
    SetScrollPos(handle_, SB_VERT, static_cast<int>(top_row_), TRUE);
    InvalidateRect(handle_, nullptr, FALSE);
    PlaceCaret();
}

// Finds the first row that starts after index and steps back one. With rows starting at 0, 5 and
// 12, index 7 gives row 1. Index 5, where a line may have wrapped, belongs to the row that begins
// there. This relies on rows_ being sorted by start.
std::size_t TextView::RowOf(std::size_t index) const {
    const auto after =
        std::upper_bound(rows_.begin(), rows_.end(), index,
                         [](std::size_t i, const Row& row) { return i < row.start; });
    return after == rows_.begin() ? 0 : static_cast<std::size_t>(after - rows_.begin() - 1);
}

// Gives a client x, margin included. An index inside a line break lies past its row's length, and
// the cap places it at the row's end.
int TextView::XOf(std::size_t index) const {
    if (rows_.empty()) return margin_;
    const Row& row = rows_[RowOf(index)];
    const FontDc dc(handle_, font_);
    return margin_ +
           extent(dc.get(), text_.data() + row.start, std::min(index - row.start, row.length));
}

// The row number must be valid; MoveCaret's callers clamp it before coming here.
std::size_t TextView::IndexInRow(std::size_t row_number, int x) const {
    const Row& row = rows_[row_number];
    if (row.length == 0 || x <= margin_) return row.start;
    const FontDc dc(handle_, font_);
    std::vector<int> ends(row.length);
    SIZE size{};
    // With no count of what fits asked for, every character's extent is given.
    GetTextExtentExPointW(dc.get(), text_.data() + row.start, static_cast<int>(row.length), 0,
                          nullptr, ends.data(), &size);
    int from = 0;
    for (std::size_t i = 0; i < row.length; ++i) {
        // Compares with the middle of each character, so a click goes to the nearer side. With
        // characters ending at 10 and 20, an offset of 12 gives the second character and 16 the
        // end of the row.
        if (x - margin_ < (from + ends[i]) / 2) return row.start + i;
        from = ends[i];
    }
    return row.start + row.length;
}

std::size_t TextView::IndexAt(POINT point) const {
    if (rows_.empty()) return 0;
    // A point above the window counts as one row up, which lets a drag scroll upwards. Plain
    // division would round -5 / 16 to 0 and stay on the top row.
    long long row = static_cast<long long>(top_row_) +
                    (point.y < 0 ? -1 : static_cast<long long>(point.y / line_height_));
    row = std::clamp(row, 0LL, static_cast<long long>(rows_.size()) - 1);
    return IndexInRow(static_cast<std::size_t>(row), point.x);
}

// With extend the anchor stays behind and the selection grows or shrinks; without it both ends
// meet and nothing is selected. caret_x_goal_ is left alone, so sideways moves clear it
// themselves.
void TextView::MoveCaret(std::size_t index, bool extend) {
    caret_ = std::min(index, text_.size());
    if (!extend) anchor_ = caret_;
    EnsureCaretVisible();
    // The selection's colours may have changed on rows in view even when nothing was scrolled.
    InvalidateRect(handle_, nullptr, FALSE);
    PlaceCaret();
}

// Scrolls as little as possible. With 8 rows visible from row 2, a caret on row 14 makes row 7 the
// top one, so that row 14 is the last in view.
void TextView::EnsureCaretVisible() {
    const std::size_t row = RowOf(caret_);
    const auto visible = static_cast<std::size_t>(std::max(1, VisibleRows()));
    if (row < top_row_) ScrollTo(static_cast<long long>(row));
    if (row >= top_row_ + visible) ScrollTo(static_cast<long long>(row + 1 - visible));
}

void TextView::PlaceCaret() const {
    // A thread's windows share one system caret, so it is moved only while this window has the
    // focus.
    if (GetFocus() != handle_ || rows_.empty()) return;
    // Signed, because the caret's row may be above the top row after scrolling; the caret then
    // lies outside the window.
    const long long row = static_cast<long long>(RowOf(caret_)) - static_cast<long long>(top_row_);
    SetCaretPos(XOf(caret_), static_cast<int>(row) * line_height_);
}

void TextView::OnKey(WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const std::size_t row = RowOf(caret_);
    const auto vertical = [&](long long rows) {
        // The x where the vertical movement began is kept, so a caret that passes through a short
        // row returns to its column in a longer one.
        if (caret_x_goal_ < 0) caret_x_goal_ = XOf(caret_);
        const long long target = std::clamp(static_cast<long long>(row) + rows, 0LL,
                                            static_cast<long long>(rows_.size()) - 1);
        const int goal = caret_x_goal_;
        MoveCaret(IndexInRow(static_cast<std::size_t>(target), goal), shift);
        caret_x_goal_ = goal;
    };
    switch (key) {
        case VK_LEFT: {
            std::size_t to = caret_;
            if (to > 0) --to;
            // "\r\n" is crossed in one step: in "a\r\nb", Left from 3 goes to 1, and Right from 1
            // goes to 3.
            if (to > 0 && text_[to] == L'\n' && text_[to - 1] == L'\r') --to;
            caret_x_goal_ = -1;
            MoveCaret(to, shift);
            break;
        }
        case VK_RIGHT: {
            std::size_t to = caret_;
            if (to < text_.size()) ++to;
            if (to < text_.size() && text_[to - 1] == L'\r' && text_[to] == L'\n') ++to;
            caret_x_goal_ = -1;
            MoveCaret(to, shift);
            break;
        }
        case VK_UP:
            vertical(-1);
            break;
        case VK_DOWN:
            vertical(1);
            break;
        case VK_PRIOR:
            // The view moves by a page before the caret does, so the caret keeps its height in the
            // window unless the scrolling is cut short at either end of the text.
            ScrollTo(static_cast<long long>(top_row_) - VisibleRows());
            vertical(-std::max(1, VisibleRows()));
            break;
        case VK_NEXT:
            ScrollTo(static_cast<long long>(top_row_) + VisibleRows());
            vertical(std::max(1, VisibleRows()));
            break;
        case VK_HOME:
            caret_x_goal_ = -1;
            // Start of the row as wrapped, not of the line; Ctrl goes to the start of the text.
            MoveCaret(control ? 0 : rows_[row].start, shift);
            break;
        case VK_END:
            caret_x_goal_ = -1;
            MoveCaret(control ? text_.size() : rows_[row].start + rows_[row].length, shift);
            break;
        default:
            break;
    }
}

void TextView::Paint() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(handle_, &paint);
    // Drawn as a read-only edit control is: in the colours its parent gives.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(handle_), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(handle_)));
    if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
    // Read after the parent was asked, since its answer to WM_CTLCOLORSTATIC may set the colour in
    // dc.
    const COLORREF text_colour = GetTextColor(dc);
    FillRect(dc, &paint.rcPaint, brush);
    const HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    const RECT format = FormatRect();
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    RECT client{};
    GetClientRect(handle_, &client);
    for (std::size_t r = top_row_; r < rows_.size(); ++r) {
        const int y = static_cast<int>(r - top_row_) * line_height_;
        // Rows are drawn until one starts below the window, so a last row that is partly visible
        // is drawn as well.
        if (y >= client.bottom) break;
        if (y + line_height_ <= paint.rcPaint.top || y >= paint.rcPaint.bottom) continue;
        const Row& row = rows_[r];
        const RECT clip{format.left, y, format.right, y + line_height_};
        // Before the selection, the selection, after it.
        const std::size_t cuts[] = {row.start, std::clamp(from, row.start, row.start + row.length),
                                    std::clamp(to, row.start, row.start + row.length),
                                    row.start + row.length};
        int x = format.left;
        // For a row from 10 to 20 and a selection from 14 to 30 the cuts are 10, 14, 20 and 20:
        // two parts are drawn and the empty third is skipped. A row outside the selection is left
        // with a single part.
        for (int part = 0; part < 3; ++part) {
            const std::size_t length = cuts[part + 1] - cuts[part];
            if (length == 0) continue;
            const wchar_t* piece = text_.data() + cuts[part];
            const int width = extent(dc, piece, length);
            if (part == 1) {
                SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                RECT selected{x, y, x + width, y + line_height_};
                // The opaque fill would otherwise run into the right margin where a row is wider
                // than the format area.
                IntersectRect(&selected, &selected, &clip);
                ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &selected, piece,
                            static_cast<UINT>(length), nullptr);
            } else {
                SetTextColor(dc, text_colour);
                ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, piece, static_cast<UINT>(length),
                            nullptr);
            }
            x += width;
        }
    }
    SelectObject(dc, old);
    EndPaint(handle_, &paint);
}

// The selection, or with none the whole text, as a message box copies it.
void TextView::Copy() const {
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    // Taken from text_, not from the rows, so wrapping adds no line breaks to the copy.
    copy_to_clipboard(handle_, from < to ? text_.substr(from, to - from) : text_);
}

// What an edit control's menu offers that a read-only text can do.
void TextView::ShowMenu(LPARAM at) {
    // Screen coordinates are negative on a monitor left of or above the primary one, hence the
    // signed casts.
    POINT where{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {  // from the keyboard: at the caret
        where = {XOf(caret_), static_cast<int>(RowOf(caret_) - top_row_) * line_height_};
        ClientToScreen(handle_, &where);
    }
    const HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, kMenuCopy, kCopyMenuText);
    AppendMenuW(menu, MF_STRING, kMenuSelectAll, kSelectAllMenuText);
    SetFocus(handle_);
    // TPM_RETURNCMD hands the choice back here, and TPM_NONOTIFY keeps menu messages from the
    // window.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                         where.x, where.y, 0, handle_, nullptr));
    DestroyMenu(menu);
    if (chosen == kMenuCopy) Copy();
    // From 0 to -1 selects everything: the anchor goes to the start and the caret to the end.
    if (chosen == kMenuSelectAll) SendMessageW(handle_, EM_SETSEL, 0, -1);
}

LRESULT TextView::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SETTEXT:
            SetText(lparam ? reinterpret_cast<const wchar_t*>(lparam) : L"");
            return TRUE;
        case WM_GETTEXT: {
            if (wparam == 0) return 0;
            // The buffer size counts the terminator: with room for 5 and a text of 10, 4
            // characters and the null are written and 4 is returned.
            const std::size_t length = std::min<std::size_t>(wparam - 1, text_.size());
            auto* out = reinterpret_cast<wchar_t*>(lparam);
            text_.copy(out, length);
            out[length] = L'\0';
            return static_cast<LRESULT>(length);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(text_.size());
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wparam));
            if (LOWORD(lparam)) InvalidateRect(handle_, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case WM_GETDLGCODE:
            // Tab, Enter and Esc stay the box's; reaching it selects nothing.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case EM_GETSEL: {
            const std::size_t from = std::min(anchor_, caret_);
            const std::size_t to = std::max(anchor_, caret_);
            if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(from);
            if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(to);
            // The packed result has 16 bits for each end, so a larger offset is reported as -1;
            // the pointers receive the offsets either way.
            return from > 0xFFFF || to > 0xFFFF ? -1 : MAKELRESULT(from, to);
        }
        case EM_SETSEL: {
            // Going through int makes a -1 passed as a 64-bit parameter negative again.
            const auto start = static_cast<long long>(static_cast<int>(wparam));
            const auto end = static_cast<long long>(static_cast<int>(lparam));
            const auto size = static_cast<long long>(text_.size());
            // A negative start drops the selection where the caret stands; a negative end means
            // the end of the text.
            if (start < 0) {
                anchor_ = caret_;
            } else {
                anchor_ = static_cast<std::size_t>(std::min(start, size));
                caret_ = static_cast<std::size_t>(end < 0 ? size : std::min(end, size));
            }
            caret_x_goal_ = -1;
            // The view does not follow the new caret here; EM_SCROLLCARET does that separately.
            InvalidateRect(handle_, nullptr, FALSE);
            PlaceCaret();
            return 0;
        }
        case WM_COPY:
            Copy();
            return 0;
        case WM_CONTEXTMENU:
            ShowMenu(lparam);
            return 0;
        case EM_SCROLLCARET:
            EnsureCaretVisible();
            return TRUE;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(std::max<std::size_t>(rows_.size(), 1));
        case EM_LINEINDEX: {
            // A negative number asks about the caret's row. Rows are counted as wrapped, and one
            // past the last is answered with -1.
            const std::size_t row = static_cast<int>(wparam) < 0 ? RowOf(caret_) : wparam;
            return row < rows_.size() ? static_cast<LRESULT>(rows_[row].start) : -1;
        }
        case EM_LINEFROMCHAR:
            return static_cast<LRESULT>(
                RowOf(static_cast<int>(wparam) < 0 ? caret_ : static_cast<std::size_t>(wparam)));
        case EM_LINELENGTH:
            // The parameter is a character index, not a row number, as with an edit control.
            return rows_.empty() ? 0
                                 : static_cast<LRESULT>(
                                       rows_[RowOf(static_cast<std::size_t>(wparam))].length);
        case EM_GETFIRSTVISIBLELINE:
            return static_cast<LRESULT>(top_row_);
        case EM_GETRECT:
            if (lparam) *reinterpret_cast<RECT*>(lparam) = FormatRect();
            return 0;
        case EM_GETMARGINS:
            return MAKELRESULT(margin_, margin_);
        case WM_SIZE:
            Reflow();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SETFOCUS:
            // The caret exists only while the window has the focus. It is created hidden, so it is
            // placed before it is shown.
            CreateCaret(handle_, nullptr, 1, line_height_);
            PlaceCaret();
            ShowCaret(handle_);
            return 0;
        case WM_KILLFOCUS:
            DestroyCaret();
            return 0;
        case WM_KEYDOWN:
            OnKey(wparam);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(handle_);
            // With the mouse captured, a drag that leaves the window still reports its moves, with
            // coordinates that may be negative.
            SetCapture(handle_);
            caret_x_goal_ = -1;
            MoveCaret(
                IndexAt({static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))}),
                (wparam & MK_SHIFT) != 0);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == handle_)
                MoveCaret(IndexAt({static_cast<short>(LOWORD(lparam)),
                                   static_cast<short>(HIWORD(lparam))}),
                          true);
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == handle_) ReleaseCapture();
            return 0;
        case WM_MOUSEWHEEL: {
            // Fine wheels send less than a notch at a time, so the remainder is carried over. A
            // total of 180 scrolls up 3 rows and leaves 60; turning the other way gives negative
            // notches and scrolls down.
            wheel_rest_ += GET_WHEEL_DELTA_WPARAM(wparam);
            const int notches = wheel_rest_ / WHEEL_DELTA;
            wheel_rest_ -= notches * WHEEL_DELTA;
            ScrollTo(static_cast<long long>(top_row_) - 3LL * notches);
            return 0;
        }
        case WM_VSCROLL: {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            GetScrollInfo(handle_, SB_VERT, &info);
            const auto top = static_cast<long long>(top_row_);
            const int page = std::max(1, VisibleRows());
            switch (LOWORD(wparam)) {
                case SB_LINEUP:
                    ScrollTo(top - 1);
                    break;
                case SB_LINEDOWN:
                    ScrollTo(top + 1);
                    break;
                case SB_PAGEUP:
                    ScrollTo(top - page);
                    break;
                case SB_PAGEDOWN:
                    ScrollTo(top + page);
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    // Taken from the scroll info because the message itself carries just 16 bits
                    // of the position.
                    ScrollTo(info.nTrackPos);
                    break;
                case SB_TOP:
                    ScrollTo(0);
                    break;
                case SB_BOTTOM:
                    // One past the last row; ScrollTo brings it back to the last full page.
                    ScrollTo(static_cast<long long>(rows_.size()));
                    break;
                default:
                    break;
            }
            return 0;
        }
        default:
            return DefWindowProcW(handle_, message, wparam, lparam);
    }
}

}  // namespace qel::window
