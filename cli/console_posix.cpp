#include "console.h"

namespace qel::cli {

Utf8Console::Utf8Console() noexcept = default;
Utf8Console::~Utf8Console() = default;

}  // namespace qel::cli
