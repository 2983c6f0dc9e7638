#include "core/steg/StegCommands.h"

#include "core/base/FileIO.h"
#include "core/base/SecureWipe.h"
#include "core/image/BmpFile.h"
#include "core/steg/StegPayload.h"
#include "core/steg/UStegProcess.h"

#include <exception>
#include <optional>
#include <system_error>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

/// Clears a buffer of plaintext or key text when the scope ends, however it
/// ends.
template <typename Buffer>
class TWipeOnExit {
public:
    explicit TWipeOnExit(Buffer& buffer)
        : fBuffer(buffer) {}
    ~TWipeOnExit() {
        SecureWipe(fBuffer.data(), fBuffer.size() * sizeof(typename Buffer::value_type));
    }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    Buffer& fBuffer;
};

TStegResult Outcome(TStegOutcome outcome, TStegBox box, std::string message,
                    std::string detail = {}) {
    TStegResult result;
    result.Outcome = outcome;
    result.Box = box;
    result.Message = std::move(message);
    result.Detail = std::move(detail);
    return result;
}

TStegResult Success(const fs::path& file) {
    TStegResult result;
    result.File = file;
    return result;
}

struct TEncodeWorkingFiles {
    fs::path EncryptedText;
    fs::path SourceImage;
};

/// The encryption phase: the payload of `file` under the private key of
/// `publicKey`.
std::vector<std::uint8_t> MakePayload(const fs::path& file, std::u16string_view publicKey) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    const TWipeOnExit wipeBytes(bytes);
    std::u16string privateKey = PrivateKeyOf(publicKey);
    const TWipeOnExit wipeKey(privateKey);
    return EncryptPayload(bytes, privateKey, DrawSalt());
}

/// Encode with or without the working files. `keepImage` leaves `image` without
/// the hidden data (the window's current image); otherwise the payload is
/// hidden in `image` itself.
TStegResult RunEncode(const fs::path& file, TBitmap& image, std::u16string_view publicKey, int bits,
                      const fs::path& output, bool keepImage,
                      const std::optional<TEncodeWorkingFiles>& working) {
    if (!KeyLongEnough(publicKey)) {
        return CheckPublicKey(publicKey);
    }
    std::vector<std::uint8_t> payload;
    try {
        payload = MakePayload(file, publicKey);
        if (working) {
            WriteFileAtomically(working->EncryptedText, payload);
        }
    } catch (const std::exception& error) {
        return Outcome(TStegOutcome::ProcessingFailed, TStegBox::Error, MsgProcessingError,
                       error.what());
    }
    try {
        image.SetPixelFormat(pf24bit);
        if (working) {
            WriteFileAtomically(working->SourceImage, WriteBmp(image));
        }
        std::optional<TBitmap> copy;
        if (keepImage) {
            copy.emplace(image);
        }
        TBitmap& target = keepImage ? *copy : image;
        HideInBitmap(target, payload, bits);
        WriteFileAtomically(output, WriteBmp(target));
    } catch (const std::exception& error) {
        return Outcome(TStegOutcome::HidingFailed, TStegBox::Error, error.what(), error.what());
    }
    if (working) {
        std::error_code ignored;
        fs::remove(working->EncryptedText, ignored);
        fs::remove(working->SourceImage, ignored);
    }
    return Success(output);
}

TStegResult RunDecode(const fs::path& bitmapFile, std::u16string_view privateKey,
                      const fs::path& output, const std::optional<fs::path>& encryptedText) {
    if (!KeyLongEnough(privateKey)) {
        return CheckPrivateKey(privateKey);
    }
    TStegResult result;
    try {
        const TBitmap bitmap = LoadBitmapFile(bitmapFile);
        if (bitmap.PixelFormat() != pf24bit) {
            return Outcome(TStegOutcome::BitmapNot24Bit, TStegBox::Error, MsgBitmapNot24Bit);
        }
        std::vector<std::uint8_t> file = DecryptPayload(ExtractBytes(bitmap), privateKey);
        const TWipeOnExit wipeFile(file);
        // Written whole or not at all: a failure keeps an earlier file rather than
        // a torn one.
        WriteFileAtomically(output, file);
        result = Success(output);
    } catch (const std::exception& error) {
        result = Outcome(TStegOutcome::ProcessingFailed, TStegBox::Error, MsgProcessingError,
                         error.what());
    }
    if (encryptedText) {
        std::error_code ignored;
        fs::remove(*encryptedText, ignored);
    }
    return result;
}

} // namespace

TStegResult CheckPublicKey(std::u16string_view publicKey) {
    if (!KeyLongEnough(publicKey)) {
        return Outcome(TStegOutcome::PublicKeyTooShort, TStegBox::Information, MsgLongerPublicKey);
    }
    return {};
}

TStegResult CheckPrivateKey(std::u16string_view privateKey) {
    if (!KeyLongEnough(privateKey)) {
        return Outcome(TStegOutcome::PrivateKeyTooShort, TStegBox::Information,
                       MsgLongerPrivateKey);
    }
    return {};
}

TStegResult Encode(const fs::path& file, TBitmap& currentImage, std::u16string_view publicKey,
                   int BitsPerChannel) {
    const fs::path folder = file.parent_path();
    return RunEncode(file, currentImage, publicKey, BitsPerChannel, folder / EncryptedImageName,
                     true,
                     TEncodeWorkingFiles{folder / EncryptedTextName, folder / SourceImageName});
}

TStegResult Decode(const fs::path& bitmapFile, std::u16string_view privateKey) {
    const fs::path folder = bitmapFile.parent_path();
    return RunDecode(bitmapFile, privateKey, folder / DecryptedName, folder / EncryptedTextName);
}

TStegResult EncodeToFile(const fs::path& file, TBitmap cover, std::u16string_view publicKey,
                         int BitsPerChannel, const fs::path& output) {
    return RunEncode(file, cover, publicKey, BitsPerChannel, output, false, std::nullopt);
}

TStegResult DecodeToFile(const fs::path& bitmapFile, std::u16string_view privateKey,
                         const fs::path& output) {
    return RunDecode(bitmapFile, privateKey, output, std::nullopt);
}

} // namespace qv
