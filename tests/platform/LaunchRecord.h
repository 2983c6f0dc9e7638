// What a launched program received: a copy of argv_recorder, placed where the test wants the
// program to be, writes its argument vector to a record file that the test reads back.
#pragma once

#include "platform/UCheckPrevious.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv::platform::test {

namespace fs = std::filesystem;

#ifdef _WIN32
inline constexpr const char* ProgramSuffix = ".exe";
#else
inline constexpr const char* ProgramSuffix = "";
#endif

/// A path from UTF-8 text, whatever the system's 8-bit code page.
inline fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

/// The path's UTF-8 bytes, as a program started with it sees them in its argument vector.
inline std::string Utf8Bytes(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

/// Sets an environment variable for the life of the object (the old value comes back).
class TScopedVariable {
public:
    TScopedVariable(const char* name, const fs::path& value)
        : fName(name) {
        if (const char* old = std::getenv(name)) {
            fOld = old;
        }
#ifdef _WIN32
        _wputenv_s(fs::path(name).c_str(), value.c_str());
#else
        ::setenv(name, value.c_str(), 1);
#endif
    }
    ~TScopedVariable() {
#ifdef _WIN32
        _putenv_s(fName.c_str(), fOld ? fOld->c_str() : "");
#else
        if (fOld) {
            ::setenv(fName.c_str(), fOld->c_str(), 1);
        } else {
            ::unsetenv(fName.c_str());
        }
#endif
    }
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
    std::string fName;
    std::optional<std::string> fOld;
};

class LaunchTest : public ::testing::Test {
protected:
    /// A folder whose name needs more than any 8-bit code page: Cyrillic and accented letters.
    fs::path Place() const { return fs::path(Folder.Path()) / Utf8Path("Программы café ü"); }
    fs::path Record() const { return fs::path(Folder.Path()) / "argv.bin"; }

    /// Puts a copy of the recorder at `program` (folders made as needed).
    static void PlaceRecorder(const fs::path& program) {
        const fs::path recorder =
            ExecutablePath().parent_path() / (std::string("argv_recorder") + ProgramSuffix);
        fs::create_directories(program.parent_path());
        fs::copy_file(recorder, program, fs::copy_options::overwrite_existing);
    }

    /// The argument vector the recorder wrote, once it has (empty after 30 s without it).
    std::vector<std::string> RecordedArguments() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(Record()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(Record(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> arguments;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find('\0', start);
            arguments.push_back(bytes.substr(start, end - start));
            start = end == std::string::npos ? bytes.size() : end + 1;
        }
        return arguments;
    }

    qv::test::TTempFolder Folder;
    TScopedVariable RecordTo{"QV_ARGV_RECORD", Record()};
};

} // namespace qv::platform::test
