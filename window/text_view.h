#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qel::window {

inline constexpr wchar_t kTextViewClass[] = L"TFindingsText";

// A read-only text of any length, word-wrapped at its width, that lays out
// only what it must: each line is measured once when the text or the font
// changes, and only the rows in sight are drawn. An edit control shapes every
// line of its text whenever the text or its width changes, which for tens of
// thousands of lines takes seconds. It answers the edit control's messages
// that the box and assistive tools use (WM_GETTEXT, EM_GETSEL, EM_SETSEL,
// EM_GETLINECOUNT, EM_LINEINDEX, EM_LINELENGTH, EM_LINEFROMCHAR,
// EM_GETFIRSTVISIBLELINE, EM_GETRECT, EM_GETMARGINS, WM_COPY); the caret, the arrow keys, Page Up
// and Down, Home and End (with Ctrl and Shift), the mouse and its wheel move and select as in an
// edit control, and its menu copies or selects all. Tab, Enter and Esc are left to the window it is
// on.
class TextView {
  public:
    // Creates the window; it lives until its parent goes.
    TextView(HWND parent, DWORD style);
    TextView(const TextView&) = delete;
    TextView& operator=(const TextView&) = delete;

    HWND Handle() const { return handle_; }
    // The width the widest line needs, without the margins.
    int WidestLine() const;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    struct Row {
        std::size_t start;
        std::size_t length;  // without the line break
    };

    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void SetText(std::wstring text);
    void SetFont(HFONT font);
    void MeasureLines();
    void Reflow();
    void UpdateScrollBar();
    void ScrollTo(long long row);
    int VisibleRows() const;
    RECT FormatRect() const;
    std::size_t RowOf(std::size_t index) const;
    int XOf(std::size_t index) const;
    std::size_t IndexAt(POINT point) const;
    std::size_t IndexInRow(std::size_t row, int x) const;
    void MoveCaret(std::size_t index, bool extend);
    void EnsureCaretVisible();
    void PlaceCaret() const;
    void OnKey(WPARAM key);
    void Paint();
    void Copy() const;
    void ShowMenu(LPARAM at);

    HWND handle_ = nullptr;
    std::wstring text_;
    std::vector<Row> lines_;
    std::vector<int> line_widths_;
    std::vector<Row> rows_;
    HFONT font_ = nullptr;
    int line_height_ = 16;
    int margin_ = 2;
    int wrap_width_ = -1;
    std::size_t top_row_ = 0;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    int caret_x_goal_ = -1;  // kept across Up and Down
    int wheel_rest_ = 0;
};

void register_text_view_class(HINSTANCE instance);

}  // namespace qel::window
