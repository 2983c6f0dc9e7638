// quorvane-cli: batch work on pictures with the same core as the program.
#include "CliArguments.h"
#include "CliCommand.h"
#include "core/base/Exception.h"
#include "platform/Console.h"
#include "platform/LargePages.h"
#include "platform/SystemServices.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The stream is a parameter because help that was asked for goes to standard output, while help
// after wrong usage goes to standard error.
void PrintHelp(std::ostream& out) {
    out << "Usage: quorvane-cli COMMAND ARGUMENTS...\n\n"
           "Pictures are read by extension (bmp, png, jpg, jpeg, jpe; any case); the output's\n"
           "extension picks the format written. Outputs are written to a temporary file and\n"
           "renamed, so a failure never replaces a good file.\n\nCommands:\n";
    for (const auto& command : qv::cli::RegisteredCommands()) {
        out << "  quorvane-cli " << command.Synopsis << "\n      " << command.Description << "\n";
    }
    out << "\n  quorvane-cli --help       this text\n"
           "  quorvane-cli --version    the version\n\n"
           "Exit status: 0 success, 1 the operation failed, 2 wrong usage.\n";
}

} // namespace

int main(int argc, char** argv) {
    qv::platform::UseThisSystem();
    qv::platform::UseLargePagesForPictures();
    std::vector<std::string> arguments;
    // No command has been chosen yet, so arguments that cannot be converted count as wrong usage
    // and give status 2.
    try {
        arguments = qv::platform::ProgramArguments(argc, argv);
    } catch (const qv::Exception& error) {
        std::cerr << "quorvane-cli: an argument is not valid text: " << error.what() << "\n";
        return 2;
    }
    if (arguments.empty()) {
        PrintHelp(std::cerr);
        return 2;
    }
    // This refers into arguments, which must not be changed while name is in use; the messages
    // below still print it.
    const std::string& name = arguments.front();
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp(std::cout);
        return 0;
    }
    if (name == "--version") {
        std::cout << "quorvane-cli " << QV_VERSION << "\n";
        return 0;
    }
    // The first command with this name runs, and each path through the try block returns. The
    // lines after the loop are therefore reached only for an unknown name.
    for (const auto& command : qv::cli::RegisteredCommands()) {
        if (command.Name != name) {
            continue;
        }
        try {
            // The command gets a new vector without its own name, so its arguments start at index
            // 0.
            return command.Run({arguments.begin() + 1, arguments.end()});
        } catch (const qv::cli::EUsage& error) {
            // Handlers are tried in order, so the one for EUsage must stay ahead of the broader
            // ones; it alone adds the synopsis and returns 2.
            std::cerr << "quorvane-cli " << name << ": " << error.what() << "\nUsage: quorvane-cli "
                      << command.Synopsis << "\n";
            return 2;
        } catch (const qv::Exception& error) {
            std::cerr << error.what() << "\n";
            return 1;
        } catch (const std::exception& error) {
            // Standard library errors such as std::bad_alloc end here with status 1 instead of
            // terminating the program.
            std::cerr << error.what() << "\n";
            return 1;
        }
    }
    std::cerr << "quorvane-cli: unknown command '" << name << "'\n";
    PrintHelp(std::cerr);
    return 2;
}
