#include "platform/ShellOpen.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace qv::platform {

namespace {

// Runs argv detached: a short-lived child spawns the program and exits at once, so the program
// is adopted by init and never becomes a zombie of ours, and we never wait for it.
bool SpawnDetached(const std::vector<std::string>& argv, bool searchPath)
{
    std::vector<char*> pointers;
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
        const int spawned = searchPath
                                ? posix_spawnp(&grandchild, pointers[0], nullptr, nullptr, pointers.data(), environ)
                                : posix_spawn(&grandchild, pointers[0], nullptr, nullptr, pointers.data(), environ);
        _exit(spawned == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

bool ShellOpen(const std::string& target)
{
    if (target.empty()) {
        return false;
    }
    if (IsExecutableFile(target)) {
        return SpawnDetached({target}, false);
    }
    // "--" is not understood by xdg-open; a target starting with "-" is made a path instead.
    const std::string safe = target.front() == '-' ? "./" + target : target;
    return SpawnDetached({"xdg-open", safe}, true);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (!IsExecutableFile(program)) {
        return false;
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return SpawnDetached(argv, false);
}

void OpenFolderAndSelect(const std::string& file)
{
    // The FileManager1 interface selects the file; without it, the folder is opened.
    const std::string uri = "file://" + file;
    if (!SpawnDetached({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                        "array:string:" + uri, "string:"},
                       true)) {
        const auto slash = file.find_last_of('/');
        ShellOpen(slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1));
    }
}

void OpenInPaintProgram(const std::string& bitmapFile)
{
    ShellOpen(bitmapFile);
}

} // namespace qv::platform
