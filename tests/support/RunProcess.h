// Running a program from a test and collecting what it printed.
#pragma once

#include <string>
#include <vector>

namespace qv::test {

struct TProcessResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

/// Runs `program` with `arguments` (no shell), feeding `input` to its standard input, and waits.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = {});

} // namespace qv::test
