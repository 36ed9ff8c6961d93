#pragma once

#include "form_services.h"

namespace qel::window {

class SystemMessageBoxes final : public MessageBoxes {
  public:
    explicit SystemMessageBoxes(std::wstring application_title)
        : title_(std::move(application_title)) {}
    void completion(HWND owner) override;
    void error(HWND owner, const std::wstring& text) override;

  private:
    std::wstring title_;
};

}  // namespace qel::window
