// The command table of quorvane-cli. A command family registers its commands from its own file
// with a static TCliRegistration, so adding a command touches no shared list.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::cli {

/// A usage error: wrong arguments. Exit status 2.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Parsed arguments of one command: positional arguments in order and "--name value" options.
/// Options listed as flags take no value.
class TCliArgs {
public:
    TCliArgs(const std::vector<std::string>& arguments,
             const std::vector<std::string>& valueOptions,
             const std::vector<std::string>& flagOptions = {});

    [[nodiscard]] const std::vector<std::string>& Positional() const noexcept {
        return fPositional;
    }
    [[nodiscard]] bool Has(const std::string& option) const;
    /// The value of an option, or `fallback` when absent.
    [[nodiscard]] std::string Value(const std::string& option,
                                    const std::string& fallback = {}) const;
    /// The value of an option as an integer (EUsage when not an integer); `fallback` when absent.
    [[nodiscard]] int IntValue(const std::string& option, int fallback) const;
    /// Throws EUsage unless the number of positional arguments lies in [least, most].
    void ExpectPositional(std::size_t least, std::size_t most) const;

private:
    std::vector<std::string> fPositional;
    std::map<std::string, std::string> fOptions;
};

struct TCliCommand {
    std::string Name;
    std::string Synopsis;    ///< one usage line, without the program name
    std::string Description; ///< what it does, for --help
    int Order;               ///< position in --help
    int (*Run)(const std::vector<std::string>& arguments);
};

/// All registered commands, sorted by Order.
std::vector<TCliCommand> RegisteredCommands();

struct TCliRegistration {
    explicit TCliRegistration(TCliCommand command);
};

} // namespace qv::cli
