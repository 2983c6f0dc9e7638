// The abstract hash of the cipher suite.
#pragma once

#include "core/cipher/CipherErrors.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

/// An abstract message digest. A hash is initialised by Init, takes any number
/// of Update calls, and Final writes the digest and wipes the state, so every
/// digest needs a fresh Init.
///
/// The first four virtual operations are class-level answers: they never depend
/// on the state of an instance. Concrete hashes also publish them as static
/// members (ClassId, ...), so that a TDCP_hashclass can answer without an
/// instance. In this base class the queries answer -1, an empty text, -1 and
/// false, and Init, Final, Burn and Update do nothing.
class TDCP_hash {
public:
    TDCP_hash() = default;
    TDCP_hash(const TDCP_hash&) = delete;
    TDCP_hash& operator=(const TDCP_hash&) = delete;
    /// Burns the hash when it is initialised.
    virtual ~TDCP_hash();

    [[nodiscard]] virtual int GetId() const { return -1; }
    [[nodiscard]] virtual std::string GetAlgorithm() const { return {}; }
    /// The digest size in bits.
    [[nodiscard]] virtual int GetHashSize() const { return -1; }
    /// Runs the algorithm's known-answer tests; true when all pass.
    [[nodiscard]] virtual bool SelfTest() const { return false; }

    /// Starts a new digest.
    virtual void Init() {}
    /// Writes GetHashSize() / 8 bytes to Digest and wipes the state (the hash is
    /// uninitialised afterwards).
    virtual void Final(void* Digest) { static_cast<void>(Digest); }
    /// Wipes the state; the hash becomes uninitialised.
    virtual void Burn() {}
    /// Feeds Size bytes at Buffer.
    virtual void Update(const void* Buffer, std::size_t Size) {
        static_cast<void>(Buffer);
        static_cast<void>(Size);
    }

    /// Feeds up to Size bytes read from Stream, in chunks of 8192 bytes; stops
    /// early at the end of the stream. Returns the number of bytes read and fed.
    std::uint64_t UpdateStream(std::istream& Stream, std::uint64_t Size);
    /// Feeds the bytes of an 8-bit string (Length bytes, no terminator).
    void UpdateStr(std::string_view Str);
    /// Feeds the UTF-16 code units of Str as 2 * Length bytes, each unit
    /// little-endian (low byte first), without terminator or byte-order mark.
    void UpdateStr(std::u16string_view Str);

    /// True from Init until Final or Burn.
    [[nodiscard]] bool Initialized() const noexcept { return fInitialized; }

protected:
    bool fInitialized = false;
};

/// A reference to a hash class: its digest size, known without an instance, and
/// a way to make an instance. Obtain one with HashClass<T>() for a concrete
/// hash T.
struct TDCP_hashclass {
    /// The class's digest size in bits.
    int HashSize = -1;
    /// Creates a fresh, uninitialised instance.
    std::unique_ptr<TDCP_hash> (*Create)() = nullptr;
};

/// The class reference of the concrete hash T (which publishes `static
/// constexpr int ClassHashSize`).
template <typename T>
[[nodiscard]] constexpr TDCP_hashclass HashClass() noexcept {
    return TDCP_hashclass{T::ClassHashSize,
                          []() -> std::unique_ptr<TDCP_hash> { return std::make_unique<T>(); }};
}

} // namespace qv
