#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zolva {

// An outermost message and its causes, outermost first; and for a common failure, one line that says
// what to do, which stays with the error however often it is wrapped.
struct Error {
    std::string message;
    std::vector<std::string> causes;
    std::string hint = {};
};

// A value, or the error in its place. A result left unread does not compile (the build makes the
// attribute's warning an error): no failure is dropped unseen.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using std::expected<T, Error>::expected;
};

inline Error make_error(std::string message) { return Error{std::move(message), {}}; }

// Wraps an error under a new outermost message; the old message becomes the first cause.
Error wrap(Error inner, std::string message);

// The system's description followed by " (os error N)".
std::string os_error_text(int error_number);
Error os_error(int error_number);
Error os_error(const std::error_code& code);

// `return fail("...")` in a function that returns a Result.
inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected(make_error(std::move(message)));
}
// `return fail(cause, "...")`: the cause under a new outermost message.
inline std::unexpected<Error> fail(Error cause, std::string message) {
    return std::unexpected(wrap(std::move(cause), std::move(message)));
}
// `if (!x) return pass_on(x);` hands a failed result's error on unchanged.
template <typename T>
std::unexpected<Error> pass_on(Result<T>& failed) {
    return std::unexpected(std::move(failed.error()));
}

template <typename T>
Result<T> context(Result<T> result, std::string message) {
    if (!result) return std::unexpected(wrap(std::move(result.error()), std::move(message)));
    return result;
}
// The same with a message made only for a failed result, where most results pass.
template <typename T, std::invocable Describe>
Result<T> context(Result<T> result, const Describe& describe) {
    if (!result) return std::unexpected(wrap(std::move(result.error()), describe()));
    return result;
}

// A name as messages quote it: in double quotes, with backslash and \u{hex} escapes.
std::string quote(std::string_view text);

// The error with `hint` as its line of what to do.
Error with_hint(Error error, std::string hint);

// The report the process writes to standard error on failure: the message and its causes, then the hint
// on a line of its own.
std::string format_report(const Error& error);

}  // namespace zolva
