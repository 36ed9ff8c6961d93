#include "error_texts.h"

namespace qel::text::errors {

std::string with_reason(std::string message, std::string_view reason) {
    if (!reason.empty()) {
        message += " (";
        message += reason;
        message += ")";
    }
    return message;
}

std::string with_full_stop(std::string message) {
    // Any character beyond ASCII ends in a UTF-8 byte over 0x7F, so comparing
    // the last byte is comparing the last character.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

}  // namespace qel::text::errors
