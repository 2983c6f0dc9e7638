// The program's command line and standard input as the system hands them over: the arguments as
// UTF-8, standard input read as bytes, and a prompt's echo switched off.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qv::platform {

/// The arguments after the program name as UTF-8. Windows hands them over as UTF-16 (the narrow
/// `argv` there is in the ANSI code page and loses what it cannot hold); they are converted once
/// here. Throws qv::EConvertError for an argument that is not valid UTF-16.
std::vector<std::string> ProgramArguments(int argc, char** argv);

/// Switches standard input to binary reads: on Windows a text-mode read turns CR LF into LF and
/// stops at a Ctrl-Z byte, so a key read from a pipe would differ from the same bytes in a file.
void ReadStandardInputAsBytes();

/// Whether standard input is a terminal (someone can be asked).
bool StandardInputIsTerminal();

/// Switches the terminal's echo of standard input off for its lifetime; nothing where standard
/// input is no terminal. Not copyable: one of them restores the echo.
class TNoEcho {
public:
    TNoEcho();
    ~TNoEcho();

private:
    struct TSaved;
    std::unique_ptr<TSaved> fSaved;
};

} // namespace qv::platform
