// This system's services to the core: crash-safe writes that follow no planted link and expose
// nothing while the data go in, and salts from the kernel's getrandom().
#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/steg/StegPayload.h"
#include "platform/SystemServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__)
#include <csignal>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#endif

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> NewBytes{'n', 'e', 'w'};

std::vector<std::uint8_t> Bytes(const fs::path& path) {
    return ReadFileBytes(path);
}

void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

/// Sets the process's umask for the life of the object.
class TScopedUmask {
public:
    explicit TScopedUmask(mode_t mask)
        : fOld(::umask(mask)) {}
    ~TScopedUmask() { ::umask(fOld); }
    TScopedUmask(const TScopedUmask&) = delete;
    TScopedUmask& operator=(const TScopedUmask&) = delete;

private:
    mode_t fOld;
};

// The temporary file is private until it has the final mode, and has it before the first byte:
// a reader who opens it early never sees a replaced private file's contents. The final mode is
// the replaced file's without execute and set-id bits, so no output can be run by opening it.
TEST(WriteFileAtomically, TheFinalModeIsSetBeforeAnyDataAndNeverExecutable) {
    struct TCase {
        const char* Name = nullptr;
        std::optional<mode_t> Old;
        mode_t Umask = 0;
        mode_t Final = 0;
    };
    // clang-format off
    const TCase cases[] = {
        {"new file, umask 022",         std::nullopt, 022, 0644},
        {"new file, umask 077",         std::nullopt, 077, 0600},
        {"private file",                0600,         022, 0600},
        {"executable file",             0755,         022, 0644},
        {"private executable",          0700,         022, 0600},
        {"set-user-id program",         04755,        022, 0644},
        {"read-only file",              0444,         022, 0444},
        {"group-writable, strict mask", 0664,         077, 0664},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const test::TTempFolder folder;
        const fs::path target = folder.File("out.bin");
        if (c.Old) {
            Put(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), *c.Old), 0);
        }
        const TScopedUmask mask(c.Umask);
        std::optional<mode_t> whileEmpty;
        WriteFileAtomically(target, [&](const TFileAppend& append) {
            for (const auto& entry : fs::directory_iterator(folder.Path())) {
                if (entry.path() != target) {
                    whileEmpty = ModeOf(entry.path());
                    EXPECT_EQ(fs::file_size(entry.path()), 0U);
                }
            }
            append(NewBytes.data(), NewBytes.size());
        });
        EXPECT_EQ(whileEmpty, c.Final);
        EXPECT_EQ(ModeOf(target), c.Final);
        EXPECT_EQ(Bytes(target), NewBytes);
    }
}

// A working file's folder may be writable by others, who could plant a link at its name: the
// link is replaced by the new file, and the file it names (or would name) is never touched.
TEST(WriteFileAtomically, ALinkAtTheNameIsReplacedNotFollowed) {
    const test::TTempFolder folder;
    const fs::path elsewhere = fs::path(folder.Path()) / "elsewhere";
    fs::create_directory(elsewhere);
    Put(elsewhere / "victim", "victim");
    fs::create_symlink(elsewhere / "victim", folder.File("temp_image.bmp"));
    fs::create_symlink(elsewhere / "made", folder.File("output.png"));

    for (const char* name : {"temp_image.bmp", "output.png"}) {
        SCOPED_TRACE(name);
        WriteFileAtomically(folder.File(name), NewBytes);
        EXPECT_FALSE(fs::is_symlink(folder.File(name)));
        EXPECT_EQ(Bytes(folder.File(name)), NewBytes);
    }
    EXPECT_EQ(Bytes(elsewhere / "victim"),
              std::vector<std::uint8_t>({'v', 'i', 'c', 't', 'i', 'm'}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere / "made")));
}

TEST(WriteFileAtomically, AFailureKeepsTheOldFileAndLeavesNoTemporary) {
    const test::TTempFolder folder;
    const fs::path target = folder.File("kept.bin");
    Put(target, "old");
    EXPECT_THROW(WriteFileAtomically(target,
                                     [](const TFileAppend& append) {
                                         append("partial", 7);
                                         throw Exception("producer failed");
                                     }),
                 Exception);
    // A folder in the way of the rename: the error names the file, the data went nowhere.
    fs::create_directory(folder.File("taken"));
    fs::create_directory(folder.File("taken/inner"));
    EXPECT_THROW_MSG(WriteFileAtomically(folder.File("taken"), NewBytes), EFileError,
                     "Cannot create file \"" + folder.File("taken") + "\". Is a directory");
    EXPECT_EQ(Bytes(target), std::vector<std::uint8_t>({'o', 'l', 'd'}));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.bin", "taken"}));
}

#if defined(__x86_64__)

// Answers a trapped getrandom() with bytes of 0xA5, as the kernel would answer with its own.
void AnswerGetrandom(int /*signal*/, siginfo_t* /*info*/, void* context) {
    greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    // The registers hold the call's arguments: the buffer's address and its size.
    unsigned char* buffer = nullptr;
    std::memcpy(static_cast<void*>(&buffer), &registers[REG_RDI], sizeof buffer);
    const auto size = static_cast<std::size_t>(registers[REG_RSI]);
    for (std::size_t i = 0; i < size; ++i) {
        buffer[i] = 0xA5;
    }
    registers[REG_RAX] = static_cast<greg_t>(size);
}

// From now on every getrandom() of this process is answered by AnswerGetrandom.
bool TrapGetrandom() {
    struct sigaction action {};
    action.sa_sigaction = AnswerGetrandom;
    action.sa_flags = SA_SIGINFO;
    if (::sigaction(SIGSYS, &action, nullptr) != 0) {
        return false;
    }
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A library generator may take its bytes from the processor's instruction alone; the salt must
// come from the kernel. In a child whose getrandom() answers 0xA5, the salt is all 0xA5.
TEST(DrawSalt, ComesFromTheKernelsGetrandom) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        std::uint8_t answer[1 + SaltSize] = {};
        if (TrapGetrandom()) {
            try {
                const TSalt salt = DrawSalt();
                answer[0] = 1;
                std::copy(salt.begin(), salt.end(), answer + 1);
            } catch (...) {
                answer[0] = 2;
            }
        }
        const bool sent =
            ::write(channel[1], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::uint8_t answer[1 + SaltSize] = {};
    const ssize_t got = ::read(channel[0], answer, sizeof answer);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof answer));
    if (answer[0] == 0) {
        GTEST_SKIP() << "this system refuses a seccomp filter here";
    }
    ASSERT_EQ(answer[0], 1) << "no salt was drawn";
    EXPECT_EQ(std::vector<std::uint8_t>(answer + 1, answer + 1 + SaltSize),
              std::vector<std::uint8_t>(SaltSize, 0xA5));
}

#endif

} // namespace
} // namespace qv::platform
