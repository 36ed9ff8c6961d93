#pragma once
// What the main window asks of the world: the open dialog, the message boxes
// and the conversion. The program passes the real ones; tests pass doubles,
// so the handlers run without a person at the screen.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace qel::window {

class FileDialog {
  public:
    virtual ~FileDialog() = default;
    // The confirmed full path, or nullopt when cancelled or failed.
    virtual std::optional<std::wstring> choose(HWND owner, const std::wstring& previous) = 0;
};

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Owned by the form.
    virtual void completion(HWND form) = 0;
    // Owned by the application, modal over the form too.
    virtual void error(HWND form, const std::wstring& text) = 0;
    // What a successful run left out of the user's buttons, one line per
    // finding; owned by the form.
    virtual void findings(HWND form, const std::vector<std::wstring>& lines) = 0;
};

class Converter {
  public:
    virtual ~Converter() = default;
    // Converts the page file into the program folder and returns, one line
    // each, what the run left out of the user's buttons (empty when
    // nothing); throws on failure with the message the user should read.
    virtual std::vector<std::wstring> convert(const std::wstring& source) = 0;
};

struct FormServices {
    FileDialog& dialog;
    MessageBoxes& boxes;
    Converter& converter;
};

}  // namespace qel::window
