#pragma once

#include "button_record.h"
#include "profile_section.h"

namespace qel {

// Fills a button from one parsed button section: the key at each position
// supplies one field, whatever its name. False when the section lists no
// keys (it counts as absent). Throws ListIndexOutOfRange when a position the
// record needs has no key.
bool read_button_section(const ProfileSection& section, ButtonView& button);

}  // namespace qel
