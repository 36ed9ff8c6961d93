#pragma once

#include "form_services.h"

namespace qel::window {

// Runs the conversion in the folder that holds the program.
class PageFileConverter final : public Converter {
  public:
    std::vector<std::wstring> convert(const std::wstring& source) override;
};

}  // namespace qel::window
