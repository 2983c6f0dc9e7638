/*
 * Collects the commands that registrations add during start-up and parses one command's arguments.
 * Each TCliRegistration appends to one shared table, which RegisteredCommands copies and sorts. A
 * command then builds a TCliArgs from its raw arguments and its own option names; the constructor
 * splits them into positionals and options, and the accessors read the result, reporting misuse as
 * EUsage.
 */
#include "CliCommand.h"

#include "core/base/StrToInt.h"

#include <algorithm>

namespace qv::cli {

namespace {

// Created on the first call, so a static registration in another file can add to it whatever order
// the files are initialised in.
std::vector<TCliCommand>& Table() {
    static std::vector<TCliCommand> table;
    return table;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TCliRegistration::TCliRegistration(TCliCommand command) {
    Table().push_back(std::move(command));
}

std::vector<TCliCommand> RegisteredCommands() {
    auto commands = Table();
    std::stable_sort(commands.begin(), commands.end(),
                     [](const auto& a, const auto& b) { return a.Order < b.Order; });
    return commands;
}

TCliArgs::TCliArgs(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& valueOptions,
                   const std::vector<std::string>& flagOptions) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone - or a negative number such as -5 stays positional; an option needs two leading
        // dashes and a name after them.
        if (optionsEnded || argument.size() < 3 || argument.rfind("--", 0) != 0) {
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            fPositional.push_back(argument);
            continue;
        }
        std::string name = argument.substr(2);
        std::string value;
        const auto equals = name.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        // A flag written as --name=value fails this test and, unless it is also a value option,
        // ends as unknown.
        if (Contains(flagOptions, name) && !inlineValue) {
            fOptions[name] = "";
        } else if (Contains(valueOptions, name)) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size()) {
                    throw EUsage("option --" + name + " needs a value");
                }
                // The next argument is taken even if it starts with dashes, and stepping i keeps
                // it out of the positionals.
                value = arguments[++i];
            }
            fOptions[name] = value;
        } else {
            throw EUsage("unknown option --" + name);
        }
    }
}

bool TCliArgs::Has(const std::string& option) const {
    return fOptions.count(option) != 0;
}

std::string TCliArgs::Value(const std::string& option, const std::string& fallback) const {
    const auto found = fOptions.find(option);
    return found == fOptions.end() ? fallback : found->second;
}

int TCliArgs::IntValue(const std::string& option, int fallback) const {
    if (!Has(option)) {
        return fallback;
    }
    const auto value = TryStrToInt(Value(option));
    if (!value) {
        throw EUsage("option --" + option + " needs an integer, not '" + Value(option) + "'");
    }
    return *value;
}

void TCliArgs::ExpectPositional(std::size_t least, std::size_t most) const {
    if (fPositional.size() < least || fPositional.size() > most) {
        throw EUsage("wrong number of arguments");
    }
}

} // namespace qv::cli
