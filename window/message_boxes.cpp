#include "message_boxes.h"

#include <stdexcept>

#include "error_texts.h"
#include "finding_texts.h"
#include "findings_dialog.h"
#include "form_texts.h"
#include "wide_text.h"

namespace qel::window {

void SystemMessageBoxes::completion(HWND owner) {
    MessageBoxW(owner, kDoneText, kDoneCaption, MB_OK);
}

void SystemMessageBoxes::error(HWND form, const std::wstring& text) {
    // Owned by the application, yet modal over the whole of it: the form
    // takes no input until the box is closed.
    const bool was_enabled = IsWindowEnabled(form) != FALSE;
    EnableWindow(form, FALSE);
    const std::wstring shown = to_wide(qel::text::errors::with_full_stop(to_utf8(text)));
    MessageBoxW(application_, shown.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
    if (was_enabled) {
        EnableWindow(form, TRUE);
        SetActiveWindow(form);
    }
}

void SystemMessageBoxes::findings(HWND owner, const std::vector<std::wstring>& lines) {
    std::wstring text = to_wide(
        qel::text::say(qel::text::findings::kLeftOutHeading, qel::text::Language::Japanese));
    for (const auto& line : lines) text += L"\r\n" + line;
    try {
        FindingsDialog box(owner, kDoneCaption, text);
        box.ShowModal();
    } catch (const std::exception&) {
        // Our own box could not be made: the system's shows the same text,
        // without scrolling, rather than nothing.
        MessageBoxW(owner, text.c_str(), kDoneCaption, MB_OK | MB_ICONWARNING);
    }
}

}  // namespace qel::window
