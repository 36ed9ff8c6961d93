#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "gdi_font.h"
#include "text_view.h"

namespace qel::window {

inline constexpr wchar_t kFindingsClass[] = L"TFindingsBox";

// A message box for a text of any length: a warning icon, the text
// read-only, selectable and scrollable, and OK. It is sized to its text
// within two thirds of the monitor, follows the monitor's DPI as the form
// does, and Ctrl+C copies the selection, or the whole text when nothing is
// selected, as a message box does.
class FindingsDialog {
  public:
    FindingsDialog(HWND owner, const std::wstring& caption, std::wstring text);
    ~FindingsDialog();
    FindingsDialog(const FindingsDialog&) = delete;
    FindingsDialog& operator=(const FindingsDialog&) = delete;

    // Modal over `owner` until OK, Enter, Esc or the close box.
    void ShowModal();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void ApplyDpi(int dpi);
    SIZE ChromeSize() const;
    SIZE MaxTextSize() const;
    int LineHeight() const;
    int TextWidth() const;
    void SetClientSize(SIZE client);
    void FitHeightToText();
    void FitScrollBar();
    void Layout();
    bool SelectAllShortcut(const MSG& message);
    bool CopyShortcut(const MSG& message);
    void Close();
    int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

    HWND owner_;
    std::wstring text_;
    HWND handle_ = nullptr;
    HWND icon_box_ = nullptr;
    std::unique_ptr<TextView> text_view_;
    HWND text_box_ = nullptr;
    HWND ok_ = nullptr;
    HICON icon_ = nullptr;
    GdiFont font_;
    int dpi_ = 96;
    bool closed_ = false;
};

void register_findings_class(HINSTANCE instance);

}  // namespace qel::window
