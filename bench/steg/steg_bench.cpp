// Steganography speed, each figure against its peer in the same run:
//   - hide and reveal of a 1 MiB payload in a 1920 x 1080 cover at n = 4, in memory, against the
//     plain bit-by-bit walk that defines the layout;
//   - the whole quorvane-cli encode and decode of a 100 KiB file against steghide embed and
//     extract of the same file in the same cover, and against a program that only reads and
//     writes that bitmap (the floor of any whole-process run).
// The ratios are printed at the end.
#include "core/base/FileIO.h"
#include "core/base/Utf16.h"
#include "core/image/BmpFile.h"
#include "core/steg/StegPayload.h"
#include "core/steg/UStegBits.h"
#include "core/steg/UStegProcess.h"
#include "platform/SystemServices.h"
#include "support/RandomBytes.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Compares hiding and revealing data in a bitmap with other ways of doing it, in memory and as
// whole child processes. The in-memory benchmarks run the library calls and a one-bit-at-a-time
// walk on equal covers and the same payload. The process benchmarks build command lines from the
// paths in Files, start them through RunProcesses and Run, and report wall time plus the child's
// processor time. TRecordingReporter collects both by benchmark name, and main turns them into
// ratios. The private key file must exist before the benchmarks start, because CliDecode reads it.
extern char** environ;

namespace {

using qv::test::RandomBytes;

namespace fs = std::filesystem;

constexpr int CoverWidth = 1920;
constexpr int CoverHeight = 1080;

qv::TBitmap Cover() {
    // A smooth picture with a little noise, closer to a photograph than pure noise.
    qv::TBitmap bitmap(CoverWidth, CoverHeight);
    // The fixed seed yields the same cover on each call, so both sides of a comparison start from
    // equal pixels.
    std::mt19937 random(7);
    for (int y = 0; y < CoverHeight; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < CoverWidth; ++x) {
            // One noise value from 0 to 8 is shared by the three channels. Near the bottom right
            // corner the third channel can reach 249 + 8 = 257, which the mask wraps to 1.
            const auto noise = static_cast<int>(random() % 9);
            row[3 * x] = static_cast<std::uint8_t>((x / 8 + noise) & 0xFF);
            row[3 * x + 1] = static_cast<std::uint8_t>((y / 5 + noise) & 0xFF);
            row[3 * x + 2] = static_cast<std::uint8_t>(((x + y) / 12 + noise) & 0xFF);
        }
    }
    return bitmap;
}

// ---- in memory ----------------------------------------------------------------------------

const std::vector<std::uint8_t>& Payload() {
    static const auto payload = RandomBytes(std::size_t{1} << 20, 1);
    return payload;
}

// Writes a 32-bit length and then the data, one bit per cursor step, starting at bit index 0 of
// each value. The 1 MiB payload takes 32 + 8 x 1,048,576 = 8,388,640 steps. The caller must supply
// a cover with room for them at the given n.
void BitByBitHide(qv::TBitmap& bitmap, const std::vector<std::uint8_t>& data, int n) {
    qv::BitCursor cursor(bitmap, n);
    const auto put = [&](bool bit) {
        cursor.Byte() = qv::PutByteBit(cursor.Byte(), cursor.BitIndex, bit);
        cursor.Advance();
    };
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 32; ++i) {
        put(qv::TestBit(size, i));
    }
    for (const std::uint8_t byte : data) {
        for (int i = 0; i < 8; ++i) {
            put(qv::TestBit(byte, i));
        }
    }
}

// Mirrors BitByBitHide: the first 32 bits give the byte count, which sizes the result. The bitmap
// must already hold a payload hidden with the same n, or the count is arbitrary.
std::vector<std::uint8_t> BitByBitReveal(qv::TBitmap& bitmap, int n) {
    qv::BitCursor cursor(bitmap, n);
    const auto get = [&]() {
        const bool bit = qv::TestBit(cursor.Byte(), cursor.BitIndex);
        cursor.Advance();
        return bit;
    };
    std::uint32_t size = 0;
    for (int i = 0; i < 32; ++i) {
        // get() runs once per pass, in the condition, so the cursor also moves on for zero bits.
        // Those need no write because the value starts at zero.
        size = get() ? qv::SetIntBit(size, i) : size;
    }
    std::vector<std::uint8_t> data(size);
    for (auto& byte : data) {
        for (int i = 0; i < 8; ++i) {
            byte = get() ? qv::SetByteBit(byte, i) : byte;
        }
    }
    return data;
}

void HideInMemory(benchmark::State& state) {
    qv::TBitmap bitmap = Cover();
    for (auto _ : state) {
        // Each iteration writes the same payload over the last one, so the bitmap needs no reset.
        qv::EmbedBytes(bitmap, Payload(), 4);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

void HideBitByBit(benchmark::State& state) {
    qv::TBitmap bitmap = Cover();
    for (auto _ : state) {
        BitByBitHide(bitmap, Payload(), 4);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

void RevealInMemory(benchmark::State& state) {
    qv::TBitmap bitmap = Cover();
    qv::EmbedBytes(bitmap, Payload(), 4);
    for (auto _ : state) {
        auto data = qv::ExtractBytes(bitmap);
        benchmark::DoNotOptimize(data.data());
    }
}

void RevealBitByBit(benchmark::State& state) {
    qv::TBitmap bitmap = Cover();
    // The library call fills the picture for the walk too, so this works only while both agree on
    // the layout.
    qv::EmbedBytes(bitmap, Payload(), 4);
    for (auto _ : state) {
        auto data = BitByBitReveal(bitmap, 4);
        benchmark::DoNotOptimize(data.data());
    }
}

// ---- whole processes ------------------------------------------------------------------------

struct TFiles {
    fs::path Folder;
    std::string Cover, Secret, OursOut, OursBack, HideOut, HideBack, FloorOut;
};

const TFiles& Files() {
    // The lambda runs on the first call only, creating the folder and writing both input files.
    // main calls Files before the benchmarks start, which keeps this work out of the timings.
    static const TFiles files = [] {
        TFiles f;
        f.Folder = fs::temp_directory_path() / ("qv-steg-bench-" + std::to_string(getpid()));
        fs::create_directories(f.Folder);
        const auto in = [&](const char* name) { return (f.Folder / name).string(); };
        f.Cover = in("cover.bmp");
        f.Secret = in("secret.bin");
        f.OursOut = in("ours.bmp");
        f.OursBack = in("ours-back.bin");
        f.HideOut = in("steghide.bmp");
        f.HideBack = in("steghide-back.bin");
        f.FloorOut = in("floor.bmp");
        // Cover() is the function that draws the picture; f.Cover is just the path it is saved
        // under.
        qv::WriteFileAtomically(f.Cover, qv::WriteBmp(Cover()));
        qv::WriteFileAtomically(f.Secret, RandomBytes(100 * 1024, 2));
        return f;
    }();
    return files;
}

/// Runs a program with its output discarded; returns the processor seconds it used (user and
/// system), or a negative value when it failed.
double Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program. The argv
    // pointers borrow the strings in arguments, which outlive the call.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child, whereas RUSAGE_CHILDREN would add up all children
    // waited for so far.
    wait4(pid, &status, 0, &usage);
    // Death by a signal and a non-zero exit code both count as failure, so a run that stopped
    // early cannot pass for a fast one.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Times whole runs of a program. Wall time is the benchmark's time; the processor time of the
/// child goes into the counter ChildCpu, which a busy shared host disturbs far less.
void RunProcesses(benchmark::State& state, const std::vector<std::string>& arguments) {
    double cpu = 0;
    for (auto _ : state) {
        const double used = Run(arguments);
        // The message reads arguments[1], so a command needs at least one argument after the
        // program. The early return leaves ChildCpu unset, and the reporter drops runs marked with
        // an error.
        if (used < 0) {
            state.SkipWithError(("failed: " + arguments.front() + " " + arguments[1]).c_str());
            return;
        }
        cpu += used;
    }
    // kAvgIterations divides the sum by the iteration count: 20 runs using 0.5 s in total are
    // reported as 0.025.
    state.counters["ChildCpu"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

const std::string PublicKey = "benchmark key";

std::vector<std::string> OursEncode() {
    const auto& f = Files();
    return {QV_CLI, "encode", "--public-key", PublicKey, f.Secret, f.Cover, f.OursOut};
}

std::vector<std::string> SteghideEmbed() {
    const auto& f = Files();
    // The same key text serves as steghide's passphrase, and -f lets each iteration overwrite the
    // output of the one before.
    return {QV_STEGHIDE, "embed",  "-q",  "-f",      "-cf", f.Cover,
            "-ef",       f.Secret, "-sf", f.HideOut, "-p",  PublicKey};
}

void CliEncode(benchmark::State& state) {
    RunProcesses(state, OursEncode());
}

void CliDecode(benchmark::State& state) {
    const auto& f = Files();
    // Decode needs the private key of the public key; it is derived once outside the timing.
    static const bool prepared = Run(OursEncode()) >= 0;
    if (!prepared) {
        state.SkipWithError("encode failed");
        return;
    }
    RunProcesses(state, {QV_CLI, "decode", "--key-file", f.Folder.string() + "/private.key",
                         f.OursOut, f.OursBack});
}

void SteghideEmbedBench(benchmark::State& state) {
    RunProcesses(state, SteghideEmbed());
}

void SteghideExtractBench(benchmark::State& state) {
    const auto& f = Files();
    static const bool prepared = Run(SteghideEmbed()) >= 0;
    if (!prepared) {
        state.SkipWithError("steghide embed failed");
        return;
    }
    RunProcesses(state, {QV_STEGHIDE, "extract", "-q", "-f", "-sf", f.HideOut, "-xf", f.HideBack,
                         "-p", PublicKey});
}

void ReadWriteFloor(benchmark::State& state) {
    const auto& f = Files();
    RunProcesses(state, {QV_BMP_FLOOR, f.Cover, f.FloorOut});
}

/// Records each benchmark's wall time per iteration and, for processes, the child's processor
/// time, so the ratios can be printed afterwards.
class TRecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Aggregate rows such as means have another run type and failed runs have no usable
            // time. Skipping both leaves no entry for a failed benchmark, which PrintRatio then
            // shows as not measured.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                // function_name lacks the suffixes for iterations and real time, so it matches the
                // plain names used in PrintRatios.
                const auto& name = run.run_name.function_name;
                // The accumulated time is in seconds over all iterations, whatever unit the
                // console shows.
                Wall[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
                const auto cpu = run.counters.find("ChildCpu");
                // The in-memory benchmarks set no ChildCpu, so their wall time stands in for it.
                Cpu[name] = cpu != run.counters.end() ? cpu->second.value : Wall[name];
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Wall;
    std::map<std::string, double> Cpu;
};

void PrintRatio(const std::map<std::string, double>& seconds, const char* text,
                const std::string& peer, const std::string& ours) {
    const auto p = seconds.find(peer);
    const auto o = seconds.find(ours);
    if (p == seconds.end() || o == seconds.end()) {
        std::printf("  %-46s  (not measured)\n", text);
        return;
    }
    std::printf("  %-46s %8.2f   (%s %.1f ms, %s %.1f ms)\n", text, p->second / o->second,
                peer.c_str(), p->second * 1e3, ours.c_str(), o->second * 1e3);
}

void PrintRatios(const std::map<std::string, double>& seconds) {
    PrintRatio(seconds, "encode vs steghide embed (target >= 20)", "SteghideEmbed", "CliEncode");
    PrintRatio(seconds, "decode vs steghide extract (target >= 20)", "SteghideExtract",
               "CliDecode");
    // The floor takes the peer's place here, so 0.33 allows our program about three times the
    // floor's time.
    PrintRatio(seconds, "read-write floor vs encode (target >= 0.33)", "ReadWriteFloor",
               "CliEncode");
    PrintRatio(seconds, "read-write floor vs decode (target >= 0.33)", "ReadWriteFloor",
               "CliDecode");
}

} // namespace

int main(int argc, char** argv) {
    qv::platform::UseThisSystem();
    benchmark::RegisterBenchmark("HideInMemory", HideInMemory)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HideBitByBit", HideBitByBit)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RevealInMemory", RevealInMemory)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RevealBitByBit", RevealBitByBit)->Unit(benchmark::kMillisecond);
    // The work happens in a child, which the parent's own CPU time leaves out, so wall time is the
    // measure. The fixed count replaces the library's search for a suitable number of iterations.
    const auto process = [](const char* name, void (*function)(benchmark::State&), int runs) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(runs);
    };
    process("ReadWriteFloor", ReadWriteFloor, 20);
    process("CliEncode", CliEncode, 20);
    process("CliDecode", CliDecode, 20);
    // When the steghide benchmarks are not registered, their lines in the ratio table read as not
    // measured.
    if (std::string(QV_STEGHIDE).empty()) {
        std::printf("steghide not found: install the Debian package steghide for the peer\n");
    } else {
        process("SteghideEmbed", SteghideEmbedBench, 3);
        process("SteghideExtract", SteghideExtractBench, 3);
    }

    // The private key for CliDecode, where the decode command reads it.
    {
        const std::string key = qv::Utf16ToUtf8(qv::PrivateKeyOf(qv::Utf8ToUtf16(PublicKey)));
        qv::WriteFileAtomically(Files().Folder / "private.key",
                                std::vector<std::uint8_t>(key.begin(), key.end()));
    }

    benchmark::Initialize(&argc, argv);
    TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRatios, peer time / our time (higher is better for us)\n");
    PrintRatio(reporter.Wall, "hide in memory vs bit-by-bit walk", "HideBitByBit", "HideInMemory");
    PrintRatio(reporter.Wall, "reveal in memory vs bit-by-bit walk", "RevealBitByBit",
               "RevealInMemory");
    std::printf("Whole processes, wall time:\n");
    PrintRatios(reporter.Wall);
    std::printf("Whole processes, processor time of the child:\n");
    PrintRatios(reporter.Cpu);
    std::error_code ignored;
    // The error_code overload does not throw, so a failed clean-up leaves the exit code unchanged.
    fs::remove_all(Files().Folder, ignored);
    benchmark::Shutdown();
    return 0;
}
