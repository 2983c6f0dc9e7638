/*
 * Builds CBC, CFB, OFB and CTR for data of arbitrary length on a concrete cipher that handles
 * single 16-byte blocks. Init keys that cipher and fixes IV; the mode routines then read and
 * advance CV, the one piece of chaining state they share, until Reset or SetIV starts a new chain.
 * Here only the full blocks of CBC decryption use the block decryption, while every key stream
 * comes from the block encryption. The two directions of a mode must leave the same CV behind, or
 * the next call would fall out of step.
 */
#include "core/cipher/TDCP_blockcipher128.h"

#include "core/base/SecureWipe.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

constexpr std::size_t kBlock = 16;

/// out[i] := a[i] xor b[i] for i < count; out may alias a or b.
inline void XorBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                     std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
    }
}

/// Adds one to a 128-bit big-endian counter.
inline void Increment(std::array<std::uint8_t, 16>& counter) noexcept {
    // The carry runs from the last byte towards the first and stops at the first byte that does
    // not wrap: a tail of 00 FF becomes 01 00. Sixteen bytes of FF wrap to all zeros.
    for (std::size_t i = kBlock; i-- > 0;) {
        if (++counter[i] != 0) {
            break;
        }
    }
}

} // namespace

TDCP_blockcipher128::~TDCP_blockcipher128() {
    SecureWipe(IV.data(), IV.size(), 0xFF);
    SecureWipe(CV.data(), CV.size(), 0xFF);
}

void TDCP_blockcipher128::CheckInitialized() const {
    if (!fInitialized) {
        throw EDCP_blockcipher("Cipher not initialized");
    }
}

void TDCP_blockcipher128::Init(const void* Key, unsigned Size, const void* InitVector) {
    // Must come first: fInitialized has to be set by the time Reset runs at the end, or its check
    // would throw.
    TDCP_blockcipher::Init(Key, Size, InitVector);
    ScheduleKey(Key, Size);
    if (InitVector != nullptr) {
        std::memcpy(IV.data(), InitVector, kBlock);
    } else {
        // Without a given vector the IV is E_K(0^128): it depends on the key only,
        // so the same key always reproduces the same ciphertext.
        IV.fill(0);
        // Encrypts in place with the new key, so it cannot move ahead of ScheduleKey.
        EncryptECB(IV.data(), IV.data());
    }
    Reset();
}

void TDCP_blockcipher128::Reset() {
    CheckInitialized();
    CV = IV;
}

void TDCP_blockcipher128::Burn() {
    SecureWipe(IV.data(), IV.size(), 0xFF);
    SecureWipe(CV.data(), CV.size(), 0xFF);
    TDCP_blockcipher::Burn();
}

void TDCP_blockcipher128::SetIV(const void* Value) {
    CheckInitialized();
    // The vector from Init is overwritten too, so a later Reset returns to this value.
    std::memcpy(IV.data(), Value, kBlock);
    CV = IV;
}

void TDCP_blockcipher128::GetIV(void* Value) const {
    CheckInitialized();
    // Hands out the running value, not the vector that was set. Since CV is all the state a mode
    // keeps between calls, giving it to SetIV later under the same key resumes the chain at this
    // point.
    std::memcpy(Value, CV.data(), kBlock);
}

void TDCP_blockcipher128::DecryptECBBlocks(const std::uint8_t* Indata, std::uint8_t* Outdata,
                                           std::size_t Count) const {
    for (std::size_t i = 0; i < Count; ++i) {
        DecryptECB(Indata + i * kBlock, Outdata + i * kBlock);
    }
}

void TDCP_blockcipher128::EncryptCBC(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    const auto* in = static_cast<const std::uint8_t*>(Indata);
    auto* out = static_cast<std::uint8_t*>(Outdata);
    for (std::size_t n = Size / kBlock; n > 0; --n, in += kBlock, out += kBlock) {
        // CV takes in the plaintext before anything is written to out, which is what permits
        // in-place use. After the encryption it holds the ciphertext block, ready as the chaining
        // value of the next round.
        XorBytes(in, CV.data(), CV.data(), kBlock);
        EncryptECB(CV.data(), CV.data());
        std::memcpy(out, CV.data(), kBlock);
    }
    // No padding: a last partial block is one step of cipher feedback, so the
    // ciphertext keeps the plaintext's length. Stored files depend on this rule.
    if (const std::size_t rest = Size % kBlock; rest != 0) {
        // CV stays at E(CV) and does not take in the short ciphertext; DecryptCBC does the same.
        // With Size 20, one block is chained and bytes 16 to 19 are xored with the first four
        // bytes of CV.
        EncryptECB(CV.data(), CV.data());
        XorBytes(in, CV.data(), out, rest);
    }
}

void TDCP_blockcipher128::DecryptCBC(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    const auto* in = static_cast<const std::uint8_t*>(Indata);
    auto* out = static_cast<std::uint8_t*>(Outdata);
    // Blocks are decrypted in batches so a cipher can work on several at once;
    // the ciphertext is copied first because Outdata may be Indata.
    constexpr std::size_t kBatch = 16;
    std::array<std::uint8_t, kBatch * kBlock> cipherText{};
    for (std::size_t left = Size / kBlock; left > 0;) {
        // Size 300 has 18 full blocks, taken as batches of 16 and 2, and leaves 12 bytes for the
        // partial step.
        const std::size_t count = std::min(left, kBatch);
        std::memcpy(cipherText.data(), in, count * kBlock);
        DecryptECBBlocks(cipherText.data(), out, count);
        // The first block of a batch chains to CV, the last ciphertext block of the batch before
        // or the starting value.
        XorBytes(out, CV.data(), out, kBlock);
        // Block i of the batch is xored with ciphertext block i - 1, read from the copy because
        // out may already have overwritten the input. For a batch of one block the length is zero.
        XorBytes(out + kBlock, cipherText.data(), out + kBlock, (count - 1) * kBlock);
        std::memcpy(CV.data(), cipherText.data() + (count - 1) * kBlock, kBlock);
        in += count * kBlock;
        out += count * kBlock;
        left -= count;
    }
    if (const std::size_t rest = Size % kBlock; rest != 0) {
        EncryptECB(CV.data(), CV.data()); // the encryption, as in EncryptCBC
        XorBytes(in, CV.data(), out, rest);
    }
    SecureWipe(cipherText.data(), cipherText.size());
}

void TDCP_blockcipher128::EncryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size) {
    Cfb8Walk(static_cast<const std::uint8_t*>(Indata), static_cast<std::uint8_t*>(Outdata), Size,
             true);
}

void TDCP_blockcipher128::DecryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size) {
    Cfb8Walk(static_cast<const std::uint8_t*>(Indata), static_cast<std::uint8_t*>(Outdata), Size,
             false);
}

void TDCP_blockcipher128::Cfb8Walk(const std::uint8_t* in, std::uint8_t* out, std::size_t size,
                                   bool encrypt) {
    CheckInitialized();
    TBlock keyStream;
    for (std::size_t i = 0; i < size; ++i) {
        // One full block encryption yields a single usable byte, so this mode costs sixteen times
        // as many encryptions as the block modes.
        EncryptECB(CV.data(), keyStream.data());
        // The chaining value takes in the ciphertext byte: the output when encrypting, the
        // input when decrypting (read first, as input and output may be one buffer).
        const std::uint8_t inByte = in[i];
        const auto result = static_cast<std::uint8_t>(inByte ^ keyStream[0]);
        // Source and destination overlap, which rules out memcpy.
        std::memmove(CV.data(), CV.data() + 1, kBlock - 1);
        CV[kBlock - 1] = encrypt ? result : inByte;
        out[i] = result;
    }
    SecureWipe(keyStream.data(), keyStream.size());
}

void TDCP_blockcipher128::EncryptCFBblock(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    const auto* in = static_cast<const std::uint8_t*>(Indata);
    auto* out = static_cast<std::uint8_t*>(Outdata);
    for (std::size_t n = Size / kBlock; n > 0; --n, in += kBlock, out += kBlock) {
        EncryptECB(CV.data(), CV.data());
        XorBytes(in, CV.data(), CV.data(), kBlock); // CV := C
        std::memcpy(out, CV.data(), kBlock);
    }
    if (const std::size_t rest = Size % kBlock; rest != 0) {
        EncryptECB(CV.data(), CV.data());
        // Only the first rest bytes of CV become ciphertext; the others keep the key stream.
        // DecryptCFBblock rebuilds the same mixture.
        XorBytes(in, CV.data(), CV.data(), rest);
        std::memcpy(out, CV.data(), rest);
    }
}

void TDCP_blockcipher128::DecryptCFBblock(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    const auto* in = static_cast<const std::uint8_t*>(Indata);
    auto* out = static_cast<std::uint8_t*>(Outdata);
    TBlock cipherText;
    for (std::size_t n = Size / kBlock; n > 0; --n, in += kBlock, out += kBlock) {
        // Kept aside because writing out may destroy the input, and this ciphertext is the next
        // chaining value.
        std::memcpy(cipherText.data(), in, kBlock);
        EncryptECB(CV.data(), CV.data());
        XorBytes(cipherText.data(), CV.data(), out, kBlock);
        CV = cipherText;
    }
    if (const std::size_t rest = Size % kBlock; rest != 0) {
        std::memcpy(cipherText.data(), in, rest);
        EncryptECB(CV.data(), CV.data());
        XorBytes(cipherText.data(), CV.data(), out, rest);
        // Overwrites just the leading bytes, so CV ends up as EncryptCFBblock leaves it.
        std::memcpy(CV.data(), cipherText.data(), rest);
    }
    SecureWipe(cipherText.data(), cipherText.size());
}

void TDCP_blockcipher128::EncryptOFB(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    const auto* in = static_cast<const std::uint8_t*>(Indata);
    auto* out = static_cast<std::uint8_t*>(Outdata);
    // The key stream does not depend on the data, so the same walk also decrypts. A partial block
    // uses up a whole CV step: 20 bytes and then 12 take three steps where one call of 32 takes
    // two, so split a message only at multiples of 16.
    for (std::size_t done = 0; done < Size; done += kBlock) {
        EncryptECB(CV.data(), CV.data());
        XorBytes(in + done, CV.data(), out + done, std::min(kBlock, Size - done));
    }
}

void TDCP_blockcipher128::DecryptOFB(const void* Indata, void* Outdata, std::size_t Size) {
    EncryptOFB(Indata, Outdata, Size);
}

void TDCP_blockcipher128::EncryptCTR(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    const auto* in = static_cast<const std::uint8_t*>(Indata);
    auto* out = static_cast<std::uint8_t*>(Outdata);
    TBlock keyStream;
    for (std::size_t done = 0; done < Size; done += kBlock) {
        // The key stream goes to its own block because CV must survive as the counter.
        EncryptECB(CV.data(), keyStream.data());
        XorBytes(in + done, keyStream.data(), out + done, std::min(kBlock, Size - done));
        Increment(CV);
    }
    SecureWipe(keyStream.data(), keyStream.size());
}

void TDCP_blockcipher128::DecryptCTR(const void* Indata, void* Outdata, std::size_t Size) {
    EncryptCTR(Indata, Outdata, Size);
}

} // namespace qv
