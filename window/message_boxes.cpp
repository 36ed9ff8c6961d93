#include "message_boxes.h"

#include "app_texts.h"
#include "form_texts.h"

namespace qel::window {

void SystemMessageBoxes::completion(HWND owner) {
    MessageBoxW(owner, kDoneText, kDoneCaption, MB_OK);
}

void SystemMessageBoxes::error(HWND form, const std::wstring& text) {
    // Owned by the application, yet modal over the whole of it: the form
    // takes no input until the box is closed.
    const bool was_enabled = IsWindowEnabled(form) != FALSE;
    EnableWindow(form, FALSE);
    MessageBoxW(application_, with_full_stop(text).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
    if (was_enabled) {
        EnableWindow(form, TRUE);
        SetActiveWindow(form);
    }
}

}  // namespace qel::window
