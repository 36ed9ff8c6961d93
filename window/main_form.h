#pragma once

#include <windows.h>
// shellapi.h needs the types windows.h declares.
#include <shellapi.h>

#include <string>

#include "form_services.h"
#include "gdi_font.h"

namespace qel::window {

// The main window: a fixed dialog-style frame with two labels above and
// below each button. State lives here; the window procedure only forwards.
class TForm1 {
  public:
    // `owner` is the application window (null in tests): it then carries the
    // task-bar button instead of the form.
    TForm1(HINSTANCE instance, const FormServices& services, bool quit_on_close,
           HWND owner = nullptr);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Shows the window in the normal state, centred on the desktop the
    // first time; later it stays where it was put.
    void Show();
    // Lets the dialog manager handle keys: mnemonics, Enter, Esc and Tab.
    bool PreTranslateMessage(MSG& message);

    void Button1Click();  // browse
    void Button2Click();  // convert
    // Files dropped from Explorer: a single file is taken as a confirmed browse.
    void FormDropFiles(HDROP drop);

    HWND Handle() const { return handle_; }
    const std::wstring& SourceName() const { return source_name_; }

    HWND Button2 = nullptr;
    HWND Button1 = nullptr;
    FileDialog& dlgOpen;
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Label3 = nullptr;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void CreateControls();
    void ApplyLayout(int dpi);
    SIZE FrameSize() const;  // the outer size at the current DPI
    int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    void ShowRunCursor() const;

    HWND handle_ = nullptr;
    MessageBoxes& boxes_;
    Converter& converter_;
    bool quit_on_close_;
    bool centred_ = false;
    int dpi_ = 96;
    HWND last_focus_ = nullptr;
    GdiFont font_;
    std::wstring source_name_;
    // A run with its boxes, or the open dialog, is under way: every other
    // command waits for it, and a close asked for meanwhile comes after it.
    bool busy_ = false;
    bool close_asked_ = false;
    // The conversion is working on its own thread.
    bool running_ = false;
    friend class BusyScope;
};

// Registers the window class once per process. It has no icon: the title
// bar shows none; the task-bar button shows the application window's.
void register_form_class(HINSTANCE instance);

}  // namespace qel::window
