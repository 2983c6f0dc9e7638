// The error tree of the core: one general error carrying the message text, and the
// platform-like subclasses whose messages and types callers and tests rely on.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

/// The general error: carries the system's message text exactly as it is shown to the user.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message) {}
    /// The message text, as the error box shows it.
    [[nodiscard]] std::string Message() const { return what(); }
};

/// A text that is not a valid number ("'%s' is not a valid integer value").
class EConvertError : public Exception {
    using Exception::Exception;
};

/// Integer division by zero ("Division by zero").
class EDivByZero : public Exception {
    using Exception::Exception;
};

/// Floating-point division of a non-zero value by zero ("Floating point division by zero").
class EZeroDivide : public Exception {
    using Exception::Exception;
};

/// Floating-point operation without a defined result, such as 0 / 0 ("Invalid floating point
/// operation").
class EInvalidOp : public Exception {
    using Exception::Exception;
};

/// A file that cannot be opened, read, created or written; the message names the file.
class EFileError : public Exception {
    using Exception::Exception;
};

/// A picture file whose contents are not a picture this program can read; the message names the
/// file and the problem.
class EInvalidGraphic : public Exception {
    using Exception::Exception;
};

/// A request outside the valid range of an object, such as an unsupported pixel format.
class EInvalidOperation : public Exception {
    using Exception::Exception;
};

} // namespace qv
