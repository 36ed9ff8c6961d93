#include "message_boxes.h"

#include "app_texts.h"
#include "form_texts.h"

namespace qel::window {

void SystemMessageBoxes::completion(HWND owner) {
    MessageBoxW(owner, kDoneText, kDoneCaption, MB_OK);
}

void SystemMessageBoxes::error(HWND owner, const std::wstring& text) {
    MessageBoxW(owner, with_full_stop(text).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace qel::window
