#pragma once
// What a step throws, for tests that then look at the exception: a step that
// throws nothing is a test failure.

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qel::test {

// The `Error` that `action` throws; nullopt, and a failure, when it throws
// nothing. Any other exception goes on to the test.
template <typename Error, typename Action>
std::optional<Error> thrown(Action&& action) {
    try {
        action();
    } catch (const Error& e) {
        return e;
    }
    ADD_FAILURE() << "nothing was thrown";
    return std::nullopt;
}

// The message of the `Error` that `action` throws; "" when it throws nothing.
template <typename Error, typename Action>
std::string thrown_message(Action&& action) {
    const auto error = thrown<Error>(action);
    return error ? error->what() : "";
}

}  // namespace qel::test
