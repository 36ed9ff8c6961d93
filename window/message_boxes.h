/*
 * Shows the boxes that end a run: completion and findings are owned by the window passed in,
 * errors by the application window, under the title held here.
 */
#pragma once

#include "form_services.h"

namespace qel::window {

class SystemMessageBoxes final : public MessageBoxes {
  public:
    // Error boxes are owned by `application`, the application window.
    SystemMessageBoxes(std::wstring application_title, HWND application)
        : title_(std::move(application_title)), application_(application) {}
    void completion(HWND owner) override;
    void error(HWND owner, const std::wstring& text) override;
    void findings(HWND owner, const std::vector<std::wstring>& lines) override;

  private:
    std::wstring title_;
    HWND application_;
};

}  // namespace qel::window
