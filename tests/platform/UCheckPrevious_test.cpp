#include "platform/UCheckPrevious.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::platform {
namespace {

std::string UniqueKey() {
    std::random_device device;
    return "/opt/test/" + std::to_string(device()) + "/quorvane";
}

// Runs the guard in a child process, which is what a second start is. Exit code 1 = refused.
int StartInChild(const std::string& key, bool crashWhileRunning = false, int maxInstances = 1) {
    const pid_t pid = fork();
    if (pid == 0) {
        const bool refused = CheckPreviousInstance(0, maxInstances, key);
        if (crashWhileRunning && !refused) {
            std::raise(SIGKILL);
        }
        _exit(refused ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(CheckPreviousInstance, AdmitsOneInstancePerPathAndTheNextAfterItEnds) {
    const std::string key = UniqueKey();
    ASSERT_FALSE(CheckPreviousInstance(42, 1, key));
    EXPECT_EQ(StartInChild(key), 1) << "a second start from the same path must be refused";
    EXPECT_EQ(StartInChild(key + "2"), 0) << "a copy in another folder runs beside it";
    EXPECT_EQ(StartInChild("/OPT/test" + key.substr(9)), 0) << "paths are compared exactly";
    // The refused start asked the running instance to come forward.
    EXPECT_TRUE(TakeActivationRequests());
    EXPECT_FALSE(TakeActivationRequests());
    ReleaseInstance();
    EXPECT_EQ(StartInChild(key), 0) << "after the only instance ended, a start is admitted again";
}

TEST(CheckPreviousInstance, ACrashedInstanceDoesNotBlockLaterStarts) {
    const std::string key = UniqueKey();
    EXPECT_EQ(StartInChild(key, true), 99);
    EXPECT_EQ(StartInChild(key), 0);
}

TEST(CheckPreviousInstance, AdmitsUpToMaxInstances) {
    const std::string key = UniqueKey();
    ASSERT_FALSE(CheckPreviousInstance(0, 2, key));
    const pid_t pid = fork();
    if (pid == 0) {
        // The second of two places is admitted; while it is held, a third start is refused.
        if (CheckPreviousInstance(0, 2, key)) {
            _exit(1);
        }
        _exit(StartInChild(key, false, 2) == 1 ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the second start was refused";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the third start was admitted";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ReleaseInstance();
}

TEST(CheckPreviousInstance, RequestsOfLaterStartsArriveInOrder) {
    const std::string key = UniqueKey();
    EXPECT_FALSE(SendInstanceRequest("capture desktop", key)) << "nobody runs yet";
    ASSERT_FALSE(CheckPreviousInstance(0, 1, key));
    for (const char* request : {"capture window", "capture client"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            _exit(SendInstanceRequest(request, key) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(StartInChild(key), 1);
    EXPECT_EQ(TakeInstanceRequests(),
              (std::vector<std::string>{"capture window", "capture client", "activate"}));
    EXPECT_TRUE(TakeInstanceRequests().empty());
    ReleaseInstance();
}

} // namespace
} // namespace qv::platform
