#include "console.h"

namespace qel::cli {

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace qel::cli
