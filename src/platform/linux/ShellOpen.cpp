#include "platform/ShellOpen.h"

#include "platform/linux/FileUri.h"
#include "platform/linux/PaintProgram.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace qv::platform {

namespace {

// Runs argv detached: a short-lived child spawns the program and exits at once, so the program
// is adopted by init and never becomes a zombie of ours, and we never wait for it.
bool SpawnDetached(const std::vector<std::string>& argv, bool searchPath) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const auto& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        setsid();
        pid_t grandchild = 0;
        const int spawned =
            searchPath
                ? posix_spawnp(&grandchild, pointers[0], nullptr, nullptr, pointers.data(), environ)
                : posix_spawn(&grandchild, pointers[0], nullptr, nullptr, pointers.data(), environ);
        _exit(spawned == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Paths go to other programs absolute and normalised: such a path can never be read as an
// option, whatever its first character. Nothing when the working folder cannot be named.
std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::filesystem::path() : absolute.lexically_normal();
}

// Runs `first` and, when it cannot be started or ends unsuccessfully, `fallback`, all in a
// detached process: the caller never waits for the file manager, and the outcome of the first
// program still decides whether the second runs. The first program's output is discarded.
bool SpawnWithFallback(const std::vector<std::string>& first,
                       const std::vector<std::string>& fallback) {
    // Everything the child needs is prepared before fork: it only spawns and waits.
    auto pointersOf = [](const std::vector<std::string>& argv) {
        std::vector<char*> pointers;
        pointers.reserve(argv.size() + 1);
        for (const auto& argument : argv) {
            pointers.push_back(const_cast<char*>(argument.c_str()));
        }
        pointers.push_back(nullptr);
        return pointers;
    };
    std::vector<char*> firstArgv = pointersOf(first);
    std::vector<char*> fallbackArgv = pointersOf(fallback);
    posix_spawn_file_actions_t quiet;
    if (posix_spawn_file_actions_init(&quiet) != 0) {
        return false;
    }
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const pid_t child = fork();
    if (child < 0) {
        posix_spawn_file_actions_destroy(&quiet);
        return false;
    }
    if (child == 0) {
        setsid();
        // A second fork: the worker is adopted by init, so we only wait for this short step.
        const pid_t worker = fork();
        if (worker != 0) {
            _exit(worker > 0 ? 0 : 1);
        }
        pid_t program = 0;
        int status = 0;
        const bool succeeded =
            posix_spawnp(&program, firstArgv[0], &quiet, nullptr, firstArgv.data(), environ) == 0 &&
            waitpid(program, &status, 0) == program && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0;
        if (!succeeded) {
            posix_spawnp(&program, fallbackArgv[0], nullptr, nullptr, fallbackArgv.data(), environ);
        }
        _exit(0);
    }
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

bool ShellOpen(const std::filesystem::path& document) {
    const std::filesystem::path path = document.empty() ? document : Absolute(document);
    if (path.empty()) {
        return false;
    }
    // Never run, even with the execute bit: files from FAT or NTFS media and files written over
    // an executable one carry it, and opening a document must not start it.
    return SpawnDetached({"xdg-open", path.native()}, true);
}

bool OpenAddress(std::string_view address) {
    if (address.empty()) {
        return false;
    }
    // "--" is not understood by xdg-open; an address starting with "-" is made a path instead.
    const std::string safe =
        address.front() == '-' ? "./" + std::string(address) : std::string(address);
    return SpawnDetached({"xdg-open", safe}, true);
}

bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    if (!IsExecutableFile(program)) {
        return false;
    }
    std::vector<std::string> argv{program.native()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return SpawnDetached(argv, false);
}

void OpenFolderAndSelect(const std::filesystem::path& file) {
    // As the shell does, a path that names nothing opens nothing.
    const std::filesystem::path path = file.empty() ? file : Absolute(file);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        return;
    }
    // The FileManager1 interface shows the folder with the file selected; where no file manager
    // offers it (or the call fails), the folder is opened on its own.
    SpawnWithFallback({"dbus-send", "--session", "--print-reply", "--reply-timeout=10000",
                       "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                       "org.freedesktop.FileManager1.ShowItems",
                       // Percent-encoding also keeps a comma from splitting the array.
                       "array:string:" + FileUri(path), "string:"},
                      {"xdg-open", path.parent_path().native()});
}

void OpenInPaintProgram(const std::filesystem::path& bitmapFile) {
    // The picture is only ever an argument: a bitmap with the execute bit (FAT and NTFS media) is
    // opened, not run.
    const std::filesystem::path path = bitmapFile.empty() ? bitmapFile : Absolute(bitmapFile);
    if (path.empty()) {
        return;
    }
    const std::vector<std::string> command =
        PaintProgramCommand(path, TDesktopLookup::FromEnvironment());
    if (!command.empty()) {
        SpawnDetached(command, false);
    }
}

bool EditOrPrintOpensPaintProgram() {
    // The association for bitmaps usually names a viewer here, not something to edit or print in.
    return true;
}

} // namespace qv::platform
