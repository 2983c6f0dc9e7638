/*
 * Records which fast paths a test compared and which ones this processor cannot run, as
 * tab-separated lines added to a log named by the environment. The path names are plain strings
 * that tie the family tables, the processor check and the choice of the path in use together, so a
 * new path has to be spelt the same in all of them. A note is built as one string first and then
 * appended in a single call.
 */
#include "support/VectorPathNotes.h"

#include "core/simd/Isa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv::test {

namespace {

struct TFamilyPaths {
    const char* Name;
    std::vector<const char*> Paths; // portable first
};

// The tables are static, so the returned reference stays valid for the whole run.
const TFamilyPaths& PathsOf(TPathFamily family) {
    static const TFamilyPaths pixels{"pixels", {"portable", "AVX2", "AVX-512"}};
    static const TFamilyPaths kernels{"kernels", {"portable", "AVX2"}};
    static const TFamilyPaths enlarger{"enlarger", {"portable", "AVX2"}};
    static const TFamilyPaths twofish{"Twofish", {"portable", "BMI2"}};
    static const TFamilyPaths sha256{"SHA-256", {"portable", "SHA"}};
    static const TFamilyPaths simd{"vector kernels", {"portable", "AVX2", "AVX-512"}};
    switch (family) {
    case TPathFamily::Pixels:
        return pixels;
    case TPathFamily::Kernels:
        return kernels;
    case TPathFamily::Enlarger:
        return enlarger;
    case TPathFamily::Twofish:
        return twofish;
    case TPathFamily::Sha256:
        return sha256;
    case TPathFamily::Simd:
        break;
    }
    return simd;
}

/// Whether the processor can run `path` at all, whatever a test has forced.
bool ProcessorRuns(const std::string& path) {
    const TIsa processor = ProcessorIsa();
    return path == "portable" || (path == "AVX2" && processor >= TIsa::Avx2) ||
           (path == "AVX-512" && processor >= TIsa::Avx512) ||
           (path == "BMI2" && ProcessorHasBmi2()) || (path == "SHA" && ProcessorHasShaNi());
}

void AppendLine(const std::string& line) {
    const char* log = std::getenv("QV_VECTOR_PATH_LOG");
    // An unset and an empty variable both turn the notes off.
    if (log == nullptr || *log == '\0') {
        return;
    }
    // One short write in append mode: lines from test programs running side by side stay whole.
    if (std::FILE* file = std::fopen(log, "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

std::string CurrentTestName() {
    // GoogleTest returns null when no test is running, for example in code run before the first
    // one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test == nullptr ? std::string("(outside a test)")
                           : std::string(test->test_suite_name()) + "." + test->name();
}

// Without SHA support, the SHA-256 family gives one line: test name, "SHA-256", "lacks", "SHA".
// The result is empty when the processor runs every path.
std::string LackingLines(const std::string& name, TPathFamily family) {
    const TFamilyPaths& paths = PathsOf(family);
    std::string lines;
    for (const char* path : paths.Paths) {
        if (!ProcessorRuns(path)) {
            lines += name + "\t" + paths.Name + "\tlacks\t" + path + "\n";
        }
    }
    return lines;
}

} // namespace

const char* PathInUse(TPathFamily family) {
    switch (family) {
    case TPathFamily::Pixels:
    case TPathFamily::Simd:
        return IsaName(ActiveIsa());
    case TPathFamily::Kernels:
    case TPathFamily::Enlarger:
        return UseAvx2() ? "AVX2" : "portable";
    case TPathFamily::Twofish:
        return UseBmi2() ? "BMI2" : "portable";
    case TPathFamily::Sha256:
        break;
    }
    return UseShaNi() ? "SHA" : "portable";
}

void NotePathRun(TPathFamily family, const char* path) {
    // The name is taken once, so the "ran" line and the "lacks" lines after it carry the same
    // test.
    const std::string name = CurrentTestName();
    AppendLine(name + "\t" + PathsOf(family).Name + "\tran\t" + path + "\n" +
               LackingLines(name, family));
}

void NotePathsLacking(TPathFamily family) {
    AppendLine(LackingLines(CurrentTestName(), family));
}

} // namespace qv::test
