// The Encode and Decode commands as operations on files. A window supplies the
// chosen file, the current image and the key, and shows the message box the
// result names; the command line uses the forms with an explicit output file.
#pragma once

#include "core/base/Progress.h"
#include "core/image/TBitmap.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// clang-format off
inline constexpr const char* EncryptedTextName  = "encrypted_text.txt";
inline constexpr const char* SourceImageName    = "source_image.bmp";
inline constexpr const char* EncryptedImageName = "encrypted_image.bmp";
inline constexpr const char* DecryptedName      = "decrypted_maybe.txt";

inline constexpr const char* MsgLongerPublicKey  = "Please enter a longer public key.";
inline constexpr const char* MsgLongerPrivateKey = "Please enter a longer private key.";
inline constexpr const char* MsgProcessingError  = "An error occurred while processing the file.";
inline constexpr const char* MsgBitmapNot24Bit   =
    "The selected bitmap is not 24-bit.\r\nIt was not created with Quorvane.";
// clang-format on

/// How a command ended, and so which message box the window shows.
enum class TStegOutcome {
    Success,            ///< no box; Encode selects File in a file manager, Decode opens File
    PublicKeyTooShort,  ///< information box MsgLongerPublicKey; nothing changed
    PrivateKeyTooShort, ///< information box MsgLongerPrivateKey; nothing changed
    ProcessingFailed,   ///< error box MsgProcessingError
    HidingFailed,       ///< error box with the error's own message (the top-level error
                        ///< box)
    BitmapNot24Bit,     ///< error box MsgBitmapNot24Bit; nothing written
    WorkingFileChosen,  ///< error box MsgWorkingFileChosen; nothing read or written
    Cancelled,          ///< no box: the progress callback stopped the work; no output, and no
                        ///< working file of this run, is left
};

enum class TStegBox {
    None,
    Information,
    Error,
};

struct TStegResult {
    TStegOutcome Outcome = TStegOutcome::Success;
    TStegBox Box = TStegBox::None;
    std::string Message;        ///< the text of the box; empty on success
    std::string Detail;         ///< the underlying error's own text, for the command line
    std::filesystem::path File; ///< the result file on success
    /// Encode reached its hiding phase, which converts the cover to 24 bits: the window leaves its
    /// current image converted so too, also when hiding failed. False when Encode ended earlier
    /// or was cancelled, which leaves the current image as it was.
    bool CurrentImageTo24Bit = false;

    [[nodiscard]] bool Succeeded() const noexcept { return Outcome == TStegOutcome::Success; }
};

/// The box text of WorkingFileChosen for the working file `name`.
[[nodiscard]] std::string MsgWorkingFileChosen(const std::string& name);

/// WorkingFileChosen when `file`, the file Encode is to hide, is one of the files that Encode
/// writes or deletes in its folder ("encrypted_text.txt", "source_image.bmp",
/// "encrypted_image.bmp"), in any spelling the file system takes for the same file; else
/// Success. Encode would otherwise overwrite the user's file and then delete it.
[[nodiscard]] TStegResult CheckEncodeFile(const std::filesystem::path& file);
/// WorkingFileChosen when `bitmapFile` is one of the files that Decode writes or deletes in its
/// folder ("decrypted_maybe.txt", "encrypted_text.txt"); else Success.
[[nodiscard]] TStegResult CheckDecodeFile(const std::filesystem::path& bitmapFile);

/// PublicKeyTooShort when `publicKey` has fewer than 6 UTF-16 code units, else
/// Success. The window asks before it shows the file dialog.
[[nodiscard]] TStegResult CheckPublicKey(std::u16string_view publicKey);
/// PrivateKeyTooShort when `privateKey` has fewer than 6 UTF-16 code units,
/// else Success.
[[nodiscard]] TStegResult CheckPrivateKey(std::u16string_view privateKey);

/// Encode: encrypts `file` with the private key of `publicKey` and a fresh salt and hides the
/// payload in `currentImage` (a copy of the window's) with BitsPerChannel (1..8), writing
/// "encrypted_image.bmp" in the file's folder D.
///   - Encryption phase: the payload goes to "encrypted_text.txt" in D. Any failure:
///     ProcessingFailed.
///   - Hiding phase: the image is converted to 24 bits (CurrentImageTo24Bit tells the window to
///     keep its current image so), written as "source_image.bmp" in D, and the payload hidden in
///     it. Any failure: HidingFailed with the error's message (MsgImageTooSmall when the payload
///     does not fit); both working files stay.
///   - Success: both working files are deleted; File is "encrypted_image.bmp" in D. The window's
///     current image keeps no hidden data.
/// Every file is written to a temporary name and renamed, so none is ever half-written.
/// CheckEncodeFile runs first. `progress` may cancel the work until the result is written:
/// Cancelled, with the working files of this run deleted.
[[nodiscard]] TStegResult Encode(const std::filesystem::path& file, TBitmap currentImage,
                                 std::u16string_view publicKey, int BitsPerChannel,
                                 const TProgressFn& progress = {});

/// Decode: extracts the payload from `bitmap`, the picture the window has just read from
/// `bitmapFile` and brought in as its current image, and decrypts it with `privateKey` into
/// "decrypted_maybe.txt" in the bitmap's folder D. The file is not read again.
///   - Not a 24-bit bitmap: BitmapNot24Bit, nothing written or deleted.
///   - Any other failure (a file whose name does not pick the Windows bitmap reader, no hidden
///     data, payload shorter than the salt, folder not writable): ProcessingFailed; an earlier
///     "decrypted_maybe.txt" stays as it was.
///   - "encrypted_text.txt" in D is deleted after success and after ProcessingFailed.
///   - Success: File is "decrypted_maybe.txt" in D. A wrong key gives unreadable bytes and
///     success, as nothing in the payload tells keys apart.
/// CheckDecodeFile runs first. `progress` may cancel the work until the result is written:
/// Cancelled, nothing written, "encrypted_text.txt" deleted as after a failure.
[[nodiscard]] TStegResult Decode(const TBitmap& bitmap, const std::filesystem::path& bitmapFile,
                                 std::u16string_view privateKey, const TProgressFn& progress = {});

/// Encode for the command line: `cover` (any pixel format, converted to 24
/// bits) with the payload of `file` is written to `output`; no working files.
/// Outcomes as Encode.
[[nodiscard]] TStegResult EncodeToFile(const std::filesystem::path& file, TBitmap cover,
                                       std::u16string_view publicKey, int BitsPerChannel,
                                       const std::filesystem::path& output);

/// Decode for the command line: the decrypted bytes go to `output`; no working
/// files. Outcomes as Decode.
[[nodiscard]] TStegResult DecodeToFile(const std::filesystem::path& bitmapFile,
                                       std::u16string_view privateKey,
                                       const std::filesystem::path& output);

} // namespace qv
