// Throughput of Twofish-256 (CBC both ways, CFB-8) against libgcrypt and of SHA-256 against
// OpenSSL's EVP interface, in one run. Before timing, each pair is checked to give the same
// bytes. At the end the program prints ours / theirs for each pair (above 1 means faster).

#include "core/cipher/TDCP_sha256.h"
#include "core/cipher/TDCP_twofish.h"
#include "support/RandomBytes.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <gcrypt.h>
#include <map>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace {

using qv::test::RandomBytes;

// A whole number of 16-byte blocks (4194304 of them), so CBC can run over the buffer without
// padding.
constexpr std::size_t kLarge = 64u << 20; // 64 MiB
constexpr std::size_t kSmallMessage = 40;
constexpr int kSmallCount = 1000000;

// Built on the first call and shared by all benchmarks, so both sides of a pair read the same
// bytes. Each benchmark fetches it ahead of its timed loop, which keeps the generation out of the
// figures.
const std::vector<std::uint8_t>& Data() {
    static const std::vector<std::uint8_t> data = RandomBytes(kLarge, 1);
    return data;
}

// 32 bytes make the 256-bit key. Both wrappers use this key and the IV below; their outputs could
// not be compared otherwise.
const std::vector<std::uint8_t> kKey = RandomBytes(32, 2);
const std::vector<std::uint8_t> kIv = RandomBytes(16, 3);

// Selects mode and direction together. Both wrappers treat anything but Cfb8Encrypt as CBC and
// anything but CbcDecrypt as encryption, so a new enumerator would run as CBC encryption until
// both are extended.
enum class TOp {
    CbcEncrypt,
    CbcDecrypt,
    Cfb8Encrypt
};

// Sets up a fresh cipher on each call, so chaining starts from kIv again and the key setup is part
// of the measured time, as it is in GcryptTwofish. `out` must hold `size` bytes.
void OursTwofish(TOp op, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    qv::TDCP_twofish cipher;
    cipher.SetCipherMode(op == TOp::Cfb8Encrypt ? qv::cmCFB8bit : qv::cmCBC);
    // The key length is given in bits here, while libgcrypt below takes it in bytes (32).
    cipher.Init(kKey.data(), 256, kIv.data());
    if (op == TOp::CbcDecrypt) {
        cipher.Decrypt(in, out, size);
    } else {
        cipher.Encrypt(in, out, size);
    }
}

// Has the same signature as OursTwofish so that BM_Twofish can choose between the two by a flag.
// Opening and closing the handle belong to the measured call.
void GcryptTwofish(TOp op, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    gcry_cipher_hd_t handle = nullptr;
    gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH,
                     op == TOp::Cfb8Encrypt ? GCRY_CIPHER_MODE_CFB8 : GCRY_CIPHER_MODE_CBC, 0);
    gcry_cipher_setkey(handle, kKey.data(), kKey.size());
    gcry_cipher_setiv(handle, kIv.data(), kIv.size());
    if (op == TOp::CbcDecrypt) {
        // libgcrypt takes the output buffer first, the reverse of this wrapper's own parameter
        // order.
        gcry_cipher_decrypt(handle, out, size, in, size);
    } else {
        gcry_cipher_encrypt(handle, out, size, in, size);
    }
    gcry_cipher_close(handle);
}

void OursSha256(const std::uint8_t* in, std::size_t size, std::uint8_t* digest) {
    qv::TDCP_sha256 hash;
    hash.Init();
    hash.Update(in, size);
    hash.Final(digest);
}

// The caller owns the context and passes it in again for every message; EVP_DigestInit_ex restarts
// it, so its allocation stays out of the timing.
void OpenSslSha256(EVP_MD_CTX* context, const std::uint8_t* in, std::size_t size,
                   std::uint8_t* digest) {
    unsigned length = 0;
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    EVP_DigestUpdate(context, in, size);
    EVP_DigestFinal_ex(context, digest, &length);
}

// Each iteration processes the whole 64 MiB buffer. Decryption is fed the same random bytes as
// encryption: without padding, CBC accepts any whole blocks. The output vector is allocated and
// zeroed before the loop, so its pages are already mapped when timing starts.
void BM_Twofish(benchmark::State& state, TOp op, bool ours) {
    const auto& data = Data();
    std::vector<std::uint8_t> out(data.size());
    for (auto _ : state) {
        (ours ? OursTwofish : GcryptTwofish)(op, data.data(), out.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    // This produces the bytes_per_second counter that TRatioReporter looks up.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_Sha256Large(benchmark::State& state, int who) // 0 ours, 1 ours portable, 2 OpenSSL
{
    const auto& data = Data();
    std::uint8_t digest[32];
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The engine is chosen on the class and not on one object, so the choice would carry over into
    // later benchmarks; it is set back to Auto after the loop.
    qv::TDCP_sha256::ForceEngine(who == 1 ? qv::TDCP_sha256::TEngine::Portable
                                          : qv::TDCP_sha256::TEngine::Auto);
    for (auto _ : state) {
        if (who == 2) {
            OpenSslSha256(context, data.data(), data.size(), digest);
        } else {
            OursSha256(data.data(), data.size(), digest);
        }
        benchmark::DoNotOptimize(digest);
    }
    qv::TDCP_sha256::ForceEngine(qv::TDCP_sha256::TEngine::Auto);
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// Measures the cost per message rather than bulk speed: 40 bytes plus at least 9 bytes of SHA-256
// padding fit one 64-byte block, so starting and finishing weigh heavily. One hash object serves
// all messages because Init restarts it.
void BM_Sha256Small(benchmark::State& state, bool ours) {
    const auto& data = Data();
    std::uint8_t digest[32];
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    qv::TDCP_sha256 hash;
    for (auto _ : state) {
        for (int i = 0; i < kSmallCount; ++i) {
            // Start offsets step by 7 and wrap below 4096, so alignment varies: i = 586 gives 4102
            // % 4096 = 6. The furthest read ends at 4095 + 40 = 4135, well inside the buffer.
            const std::uint8_t* message = data.data() + static_cast<std::size_t>(i) * 7 % 4096;
            if (ours) {
                hash.Init();
                hash.Update(message, kSmallMessage);
                hash.Final(digest);
            } else {
                OpenSslSha256(context, message, kSmallMessage, digest);
            }
            benchmark::DoNotOptimize(digest);
        }
    }
    EVP_MD_CTX_free(context);
    // The rate is messages per second, and kInvert turns it into seconds per message: 1000000
    // messages in 0.1 s give 1e-7, which is 100 ns.
    state.counters["ns_per_message"] = benchmark::Counter(
        static_cast<double>(kSmallCount) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// Both sides must agree before their speed means anything.
bool SameResults() {
    // 100000 bytes are exactly 6250 blocks; a new size must stay a multiple of 16 for the CBC
    // cases.
    const std::vector<std::uint8_t> sample = RandomBytes(100000, 4);
    bool same = true;
    for (const TOp op : {TOp::CbcEncrypt, TOp::CbcDecrypt, TOp::Cfb8Encrypt}) {
        std::vector<std::uint8_t> ours(sample.size());
        std::vector<std::uint8_t> theirs(sample.size());
        OursTwofish(op, sample.data(), ours.data(), ours.size());
        GcryptTwofish(op, sample.data(), theirs.data(), theirs.size());
        same = same && ours == theirs;
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The lengths cover the empty message, the step from 55 to 56 bytes where padding spills into
    // a second block, and messages of several blocks.
    for (std::size_t size = 0; size < 300; ++size) {
        std::uint8_t a[32];
        std::uint8_t b[32];
        OursSha256(sample.data(), size, a);
        OpenSslSha256(context, sample.data(), size, b);
        same = same && std::memcmp(a, b, 32) == 0;
    }
    EVP_MD_CTX_free(context);
    return same;
}

/// Keeps each run's throughput (or time per message) so the ratios can be printed at the end;
/// with --benchmark_repetitions, the median's.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores speeds under the registered name alone, without suffixes such as the minimum time, so
    // PrintRatio can use the names given in main.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the benchmark; it comes after the single
            // runs and replaces them. The other aggregates (mean, deviation) are no speeds.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            const auto bytes = run.counters.find("bytes_per_second");
            const auto perMessage = run.counters.find("ns_per_message");
            if (bytes != run.counters.end()) {
                fSpeed[run.run_name.function_name] = bytes->second.value;
            } else if (perMessage != run.counters.end()) {
                // Inverted to messages per second, so that a larger value means faster for both
                // kinds of counter.
                fSpeed[run.run_name.function_name] = 1.0 / perMessage->second.value;
            }
        }
    }
    // Prints nothing when either side has no figure, for instance after --benchmark_filter left it
    // out. A target of 0 prints the ratio without a verdict. The verdict uses the unrounded ratio:
    // 1.096 against 1.1 shows as 1.10x but counts as missed.
    void PrintRatio(const char* label, const std::string& ours, const std::string& theirs,
                    double target) const {
        const auto a = fSpeed.find(ours);
        const auto b = fSpeed.find(theirs);
        if (a == fSpeed.end() || b == fSpeed.end()) {
            return;
        }
        const double ratio = a->second / b->second;
        if (target > 0) {
            std::printf("%-46s %6.2fx  (target >= %.2fx: %s)\n", label, ratio, target,
                        ratio >= target ? "met" : "missed");
        } else {
            std::printf("%-46s %6.2fx\n", label, ratio);
        }
    }

private:
    // Holds bytes per second for some names and messages per second for others, so only values
    // from the same kind of benchmark may be divided.
    std::map<std::string, double> fSpeed;
};

} // namespace

int main(int argc, char** argv) {
    // libgcrypt requires this call before other use, as it initialises the library; a null
    // argument asks for no minimum version.
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    if (!SameResults()) {
        std::fprintf(stderr, "the suite and the peer libraries disagree; no figures\n");
        return 1;
    }
    std::printf("SHA instructions: %s\n", qv::TDCP_sha256::ShaNiAvailable() ? "yes" : "no");

    auto twofish = [](const char* name, TOp op, bool ours) {
        benchmark::RegisterBenchmark(name, BM_Twofish, op, ours)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    };
    twofish("Twofish256/CBC-encrypt/ours", TOp::CbcEncrypt, true);
    twofish("Twofish256/CBC-encrypt/libgcrypt", TOp::CbcEncrypt, false);
    twofish("Twofish256/CBC-decrypt/ours", TOp::CbcDecrypt, true);
    twofish("Twofish256/CBC-decrypt/libgcrypt", TOp::CbcDecrypt, false);
    // CFB-8 encrypts a whole block for each byte, 67108864 block operations per pass and 16 times
    // as many as CBC, so it is held to a single iteration.
    benchmark::RegisterBenchmark("Twofish256/CFB8-encrypt/ours", BM_Twofish, TOp::Cfb8Encrypt, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Twofish256/CFB8-encrypt/libgcrypt", BM_Twofish, TOp::Cfb8Encrypt,
                                 false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (const auto& [name, who] :
         {std::pair{"SHA256/64MiB/ours", 0}, std::pair{"SHA256/64MiB/ours-portable", 1},
          std::pair{"SHA256/64MiB/openssl", 2}}) {
        benchmark::RegisterBenchmark(name, BM_Sha256Large, who)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    benchmark::RegisterBenchmark("SHA256/1M-x-40B/ours", BM_Sha256Small, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SHA256/1M-x-40B/openssl", BM_Sha256Small, false)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nours / peer (throughput; above 1 is faster):\n");
    // The names must match the registered ones letter for letter; a mismatch drops the line
    // without a message.
    reporter.PrintRatio("Twofish-256 CBC encrypt vs libgcrypt", "Twofish256/CBC-encrypt/ours",
                        "Twofish256/CBC-encrypt/libgcrypt", 1.1);
    reporter.PrintRatio("Twofish-256 CBC decrypt vs libgcrypt", "Twofish256/CBC-decrypt/ours",
                        "Twofish256/CBC-decrypt/libgcrypt", 1.0);
    reporter.PrintRatio("Twofish-256 CFB-8 encrypt vs libgcrypt", "Twofish256/CFB8-encrypt/ours",
                        "Twofish256/CFB8-encrypt/libgcrypt", 0.0);
    reporter.PrintRatio("SHA-256 64 MiB vs OpenSSL EVP", "SHA256/64MiB/ours",
                        "SHA256/64MiB/openssl", 0.95);
    reporter.PrintRatio("SHA-256 portable 64 MiB vs OpenSSL EVP", "SHA256/64MiB/ours-portable",
                        "SHA256/64MiB/openssl", 0.0);
    reporter.PrintRatio("SHA-256 1M x 40-byte messages vs OpenSSL EVP", "SHA256/1M-x-40B/ours",
                        "SHA256/1M-x-40B/openssl", 1.0);
    benchmark::Shutdown();
    return 0;
}
