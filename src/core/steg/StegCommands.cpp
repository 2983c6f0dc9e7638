/*
 * Turns the encode and decode operations into results that a window or a command line can show, so
 * errors derived from std::exception in the working phases come back as a TStegResult. Encode and
 * EncodeToFile meet in RunEncode, which encrypts the file, hides the payload in the bitmap and
 * saves it; Decode and DecodeToFile meet in RunDecode, which goes the other way. An optional set
 * of working paths is what separates the window's forms from the command line's. Cancelling
 * travels as EAborted through the phases and becomes an outcome only in those two shared
 * functions.
 */
#include "core/steg/StegCommands.h"

#include "core/base/FileIO.h"
#include "core/base/SecureWipe.h"
#include "core/image/BmpFile.h"
#include "core/image/PictureFile.h"
#include "core/steg/StegPayload.h"
#include "core/steg/UStegProcess.h"

#include <cstring>
#include <exception>
#include <initializer_list>
#include <optional>
#include <system_error>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

TStegResult Outcome(TStegOutcome outcome, TStegBox box, std::string message,
                    std::string detail = {}) {
    TStegResult result;
    result.Outcome = outcome;
    result.Box = box;
    result.Message = std::move(message);
    result.Detail = std::move(detail);
    return result;
}

// The default TStegResult already means success without a box, so only the file needs filling in.
TStegResult Success(const fs::path& file) {
    TStegResult result;
    result.File = file;
    return result;
}

// Paths of the intermediate files; passing std::nullopt in place of this struct is what turns them
// off.
struct TEncodeWorkingFiles {
    fs::path EncryptedText;
    fs::path SourceImage;
};

// Deletes as far as it can: the error_code overload keeps a missing or locked file from throwing,
// so clean-up can't replace the outcome already decided.
void RemoveFiles(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

/// The encryption phase: the payload of `file` under the private key of
/// `publicKey`.
std::vector<std::uint8_t> MakePayload(const fs::path& file, std::u16string_view publicKey,
                                      const TProgressFn& progress) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    // Declared after the buffer it guards, so it is destroyed first and wipes the plaintext while
    // the memory is still owned, also when a later line throws.
    const TWipeOnExit wipeBytes(bytes);
    std::u16string privateKey = PrivateKeyOf(publicKey);
    const TWipeOnExit wipeKey(privateKey);
    // A new salt for each call gives a different file key even for the same file and public key.
    // The result is 8 bytes longer than the file: 100 bytes in, 108 out.
    return EncryptPayload(bytes, privateKey, DrawSalt(), progress);
}

/// The two phases of Encode; the payload is hidden in `image` itself. Working files go into
/// `written` as they are created; EAborted from `progress` passes to the caller, which removes
/// them.
TStegResult EncodePhases(const fs::path& file, TBitmap& image, std::u16string_view publicKey,
                         int bits, const fs::path& output,
                         const std::optional<TEncodeWorkingFiles>& working,
                         const TProgressFn& progress, std::vector<fs::path>& written) {
    std::vector<std::uint8_t> payload;
    try {
        // Encryption is given the range 0.0 to 0.7; the fixed reports at 0.75, 0.8 and 0.9 below
        // continue from there, so the reported values don't run backwards.
        payload = MakePayload(file, publicKey, ProgressPart(progress, 0.0, 0.7));
        if (working) {
            WriteFileAtomically(working->EncryptedText, payload);
            // Listed only once the write has succeeded, so a cancel can't delete an earlier file
            // of that name which this run did not replace.
            written.push_back(working->EncryptedText);
        }
    } catch (const EAborted&) {
        // This handler must stay ahead of the general one, or a cancel could be reported as a
        // processing failure.
        throw;
    } catch (const std::exception& error) {
        return Outcome(TStegOutcome::ProcessingFailed, TStegBox::Error, MsgProcessingError,
                       error.what());
    }
    bool converted = false;
    try {
        ReportProgress(progress, 0.75);
        image.SetPixelFormat(pf24bit);
        // Set right after the conversion, so a failure in the conversion itself reports false and
        // any later one reports true.
        converted = true;
        if (working) {
            // Saved before hiding, because HideInBitmap changes the pixels in place and this file
            // is to hold the cover without the payload.
            SaveBmpFile(image, working->SourceImage);
            written.push_back(working->SourceImage);
            ReportProgress(progress, 0.8);
        }
        HideInBitmap(image, payload, bits);
        // The last chance to cancel: once the result is written the command completes.
        ReportProgress(progress, 0.9);
        SaveBmpFile(image, output);
    } catch (const EAborted&) {
        throw;
    } catch (const std::exception& error) {
        // The error's own text is the box message here, unlike in the encryption phase, where it
        // goes only into Detail.
        TStegResult failed =
            Outcome(TStegOutcome::HidingFailed, TStegBox::Error, error.what(), error.what());
        failed.CurrentImageTo24Bit = converted;
        return failed;
    }
    if (working) {
        RemoveFiles({working->EncryptedText, working->SourceImage});
    }
    TStegResult result = Success(output);
    result.CurrentImageTo24Bit = true;
    return result;
}

/// Encode with or without the working files.
TStegResult RunEncode(const fs::path& file, TBitmap& image, std::u16string_view publicKey, int bits,
                      const fs::path& output, const std::optional<TEncodeWorkingFiles>& working,
                      const TProgressFn& progress) {
    // Encode has checked this already, but EncodeToFile comes straight here.
    if (!KeyLongEnough(publicKey)) {
        return CheckPublicKey(publicKey);
    }
    // Lives outside the try block so that the handler still knows which files to remove after
    // EncodePhases has unwound.
    std::vector<fs::path> written;
    try {
        return EncodePhases(file, image, publicKey, bits, output, working, progress, written);
    } catch (const EAborted&) {
        RemoveFiles(written);
        return Outcome(TStegOutcome::Cancelled, TStegBox::None, {});
    }
}

// Expects the key length to have been checked by the caller. A bitmap of another pixel format
// returns at once, before the clean-up at the end; success, failure and cancel all pass through
// that clean-up.
TStegResult RunDecode(const TBitmap& bitmap, std::u16string_view privateKey, const fs::path& output,
                      const std::optional<fs::path>& encryptedText, const TProgressFn& progress) {
    if (bitmap.PixelFormat() != pf24bit) {
        return Outcome(TStegOutcome::BitmapNot24Bit, TStegBox::Error, MsgBitmapNot24Bit);
    }
    TStegResult result;
    try {
        ReportProgress(progress, 0.1);
        // Throws when the header or stored size is invalid or the image holds fewer bytes than the
        // size claims, which ends below as ProcessingFailed.
        const std::vector<std::uint8_t> payload = ExtractBytes(bitmap);
        ReportProgress(progress, 0.2);
        std::vector<std::uint8_t> file =
            DecryptPayload(payload, privateKey, ProgressPart(progress, 0.2, 0.95));
        const TWipeOnExit wipeFile(file);
        // Written whole or not at all: a failure keeps an earlier file rather than
        // a torn one. No cancel after this point.
        WriteFileAtomically(output, file);
        result = Success(output);
    } catch (const EAborted&) {
        result = Outcome(TStegOutcome::Cancelled, TStegBox::None, {});
    } catch (const std::exception& error) {
        result = Outcome(TStegOutcome::ProcessingFailed, TStegBox::Error, MsgProcessingError,
                         error.what());
    }
    if (encryptedText) {
        RemoveFiles({*encryptedText});
    }
    return result;
}

/// WorkingFileChosen when `chosen` is the same file as one of `names` in its
/// folder. Asking the file system (rather than comparing names) also catches a
/// name spelt in another case on a file system that ignores case.
TStegResult CheckNotWorkingFile(const fs::path& chosen, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::error_code ec;
        // If the working file does not exist, equivalent returns false or sets `ec` instead of
        // throwing, so there is no match and nothing to lose. With a bare file name the parent
        // path is empty and the name is looked up in the current directory.
        if (fs::equivalent(chosen, chosen.parent_path() / name, ec)) {
            return Outcome(TStegOutcome::WorkingFileChosen, TStegBox::Error,
                           MsgWorkingFileChosen(name));
        }
    }
    return {};
}

} // namespace

std::string MsgWorkingFileChosen(const std::string& name) {
    return "The chosen file is named \"" + name +
           "\", like a working file of this command, and would be lost.\r\n"
           "Rename it or move it to another folder, then try again.";
}

TStegResult CheckEncodeFile(const fs::path& file) {
    return CheckNotWorkingFile(file, {EncryptedTextName, SourceImageName, EncryptedImageName});
}

TStegResult CheckDecodeFile(const fs::path& bitmapFile) {
    return CheckNotWorkingFile(bitmapFile, {DecryptedName, EncryptedTextName});
}

// Length counts UTF-16 code units, not characters: "abcde" has 5 and is refused, while three
// characters outside the Basic Multilingual Plane take 6 and pass.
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

TStegResult Encode(const fs::path& file, TBitmap currentImage, std::u16string_view publicKey,
                   int BitsPerChannel, const TProgressFn& progress) {
    // Comes before the file check, so a short key is the outcome reported when both are wrong.
    if (!KeyLongEnough(publicKey)) {
        return CheckPublicKey(publicKey);
    }
    if (TStegResult check = CheckEncodeFile(file); !check.Succeeded()) {
        return check;
    }
    const fs::path folder = file.parent_path();
    return RunEncode(file, currentImage, publicKey, BitsPerChannel, folder / EncryptedImageName,
                     TEncodeWorkingFiles{folder / EncryptedTextName, folder / SourceImageName},
                     progress);
}

TStegResult Decode(const TBitmap& bitmap, const fs::path& bitmapFile,
                   std::u16string_view privateKey, const TProgressFn& progress) {
    if (!KeyLongEnough(privateKey)) {
        return CheckPrivateKey(privateKey);
    }
    if (TStegResult check = CheckDecodeFile(bitmapFile); !check.Succeeded()) {
        return check;
    }
    const fs::path folder = bitmapFile.parent_path();
    // Tests the pixel format too, so a picture that is not 24-bit goes on to RunDecode and gets
    // BitmapNot24Bit, with nothing deleted, whatever its extension.
    if (bitmap.PixelFormat() == pf24bit && FormatFromExtension(bitmapFile) != TPictureFormat::Bmp) {
        // Hidden data is read from Windows bitmap files only, as this command always did: a
        // lossless PNG with the same pixels is refused like a file that is no bitmap at all.
        RemoveFiles({folder / EncryptedTextName});
        return Outcome(TStegOutcome::ProcessingFailed, TStegBox::Error, MsgProcessingError,
                       "not a Windows bitmap file: " + PathText(bitmapFile));
    }
    return RunDecode(bitmap, privateKey, folder / DecryptedName, folder / EncryptedTextName,
                     progress);
}

TStegResult EncodeToFile(const fs::path& file, TBitmap cover, std::u16string_view publicKey,
                         int BitsPerChannel, const fs::path& output) {
    return RunEncode(file, cover, publicKey, BitsPerChannel, output, std::nullopt, {});
}

TStegResult DecodeToFile(const fs::path& bitmapFile, std::u16string_view privateKey,
                         const fs::path& output) {
    // Checked before loading, so a short key is reported without reading the bitmap.
    if (!KeyLongEnough(privateKey)) {
        return CheckPrivateKey(privateKey);
    }
    TBitmap bitmap;
    try {
        // Loading has its own handler because RunDecode catches only what happens once a bitmap
        // exists.
        bitmap = LoadBitmapFile(bitmapFile);
    } catch (const std::exception& error) {
        return Outcome(TStegOutcome::ProcessingFailed, TStegBox::Error, MsgProcessingError,
                       error.what());
    }
    return RunDecode(bitmap, privateKey, output, std::nullopt, {});
}

} // namespace qv
