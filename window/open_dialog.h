#pragma once

#include "form_services.h"

namespace qel::window {

// The platform's standard open-file dialog: filter "*.qpd" or all files
// (the last confirmed choice preselected next time), no title, start folder
// or default extension; a typed name need not exist.
class TOpenDialog final : public FileDialog {
  public:
    std::optional<std::wstring> choose(HWND owner, const std::wstring& previous) override;

  private:
    int filter_index_ = 1;
};

}  // namespace qel::window
