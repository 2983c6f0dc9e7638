// quorvane-cli hide, reveal, encode, decode and private-key: the commands that hide a file in a
// picture and take it out again, with or without encryption.
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliPictures.h"
#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/base/SecureWipe.h"
#include "core/base/Utf16.h"
#include "core/steg/StegCommands.h"
#include "core/steg/StegPayload.h"
#include "core/steg/UStegProcess.h"
#include "platform/Console.h"

#include <cctype>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

namespace qv::cli {
namespace {

// Starts with a line break because it is appended to a finished description; the six blanks match
// the indent of the lines before it.
const char* const KeyHelp =
    "\n      The key comes from the command line, from --key-file F (- reads standard input) or,"
    "\n      when neither is given, from a prompt without echo on a terminal. A key on the command"
    "\n      line is visible to other users of the machine; prefer the file or the prompt.";

/// Drops one trailing line break ("\n" or "\r\n"), as an editor leaves at the end of a key file.
void DropLineBreak(std::string& text) {
    // Only one break goes: abc\r\n becomes abc, but abc\n\n keeps one \n, and blanks stay part of
    // the key.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
}

void ReadKeyFile(const std::string& name, std::string& text) {
    if (name == "-") {
        // Has to come before the first read from std::cin, so that the key's bytes arrive
        // unaltered.
        platform::ReadStandardInputAsBytes();
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        auto bytes = ReadFileBytes(PathArgument(name));
        text.assign(bytes.begin(), bytes.end());
        // The bytes were copied into text, which ReadKey wipes; this second copy of the key has to
        // be cleared here.
        SecureWipeObject(bytes);
    }
    DropLineBreak(text);
}

void PromptForKey(const std::string& label, std::string& text) {
    // The prompt goes to std::cerr, so standard output carries only the result, such as the key
    // that private-key prints.
    std::cerr << label << ": " << std::flush;
    bool read = false;
    {
        // The inner block ends this object's life right after the read, so echo is back before the
        // error below is thrown.
        const platform::TNoEcho noEcho;
        read = static_cast<bool>(std::getline(std::cin, text));
    }
    std::cerr << "\n";
    // The read fails when input ends with nothing typed; just pressing Enter counts as an entered,
    // empty key.
    if (!read) {
        throw Exception("No key was entered.");
    }
    DropLineBreak(text);
}

/// The key text of a command as UTF-16: from --<option>, --key-file or the terminal prompt.
std::u16string ReadKey(const TCliArgs& args, const std::string& option, const std::string& label) {
    // An empty option name means the command takes its key as the first positional, as private-key
    // does.
    const bool inOption = args.Has(option) || (option.empty() && !args.Positional().empty());
    if (inOption && args.Has("key-file")) {
        throw EUsage("give the key once: either on the command line or with --key-file");
    }
    std::string text;
    // Set up before text is filled, so the key is wiped on every way out, exceptions included.
    // Being declared after text, it is destroyed first, while the string still exists.
    const TWipeOnExit wipeText(text);
    if (inOption) {
        text = option.empty() ? args.Positional().front() : args.Value(option);
    } else if (args.Has("key-file")) {
        ReadKeyFile(args.Value("key-file"), text);
    } else if (platform::StandardInputIsTerminal()) {
        PromptForKey(label, text);
    } else {
        throw EUsage("no key given: use " + (option.empty() ? "PUBLIC_KEY" : "--" + option) +
                     ", --key-file F, or run on a terminal to be asked");
    }
    // The converted key is a new string that this function does not wipe; each caller puts its own
    // TWipeOnExit on it.
    return Utf8ToUtf16(text);
}

int BitsOption(const TCliArgs& args) {
    // Without --bits this gives 1, which encode relies on as its default.
    const int bits = args.IntValue("bits", 1);
    if (bits < 1 || bits > 8) {
        throw EUsage("--bits must lie in 1..8");
    }
    return bits;
}

/// The bitmap outputs are always Windows bitmaps; another extension would mislabel the file.
void ExpectBitmapName(const std::string& path) {
    // Compared in lower case, so OUT.BMP passes too.
    std::string extension = PathText(PathArgument(path).extension());
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension != ".bmp") {
        throw EUsage("the output must be a .bmp file: " + path);
    }
}

void ThrowUnlessSucceeded(const TStegResult& result) {
    if (result.Succeeded()) {
        return;
    }
    std::string text = result.Message;
    // Detail goes on a second line, and only when it differs from the message.
    if (!result.Detail.empty() && result.Detail != result.Message) {
        text += "\n" + result.Detail;
    }
    throw Exception(text);
}

int RunHide(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {"bits"});
    args.ExpectPositional(3, 3);
    // BitsOption would quietly fall back to 1, so hide has to insist on the option itself.
    if (!args.Has("bits")) {
        throw EUsage("--bits N is required");
    }
    const auto& files = args.Positional();
    ExpectBitmapName(files[2]);
    HideFileInBitmap(PathArgument(files[0]), PathArgument(files[1]), PathArgument(files[2]),
                     BitsOption(args));
    return 0;
}

int RunReveal(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {});
    args.ExpectPositional(2, 2);
    RevealFileFromBitmap(PathArgument(args.Positional()[0]), PathArgument(args.Positional()[1]));
    return 0;
}

int RunEncode(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {"public-key", "key-file", "bits"});
    args.ExpectPositional(3, 3);
    const auto& files = args.Positional();
    // Bits and output name are checked before ReadKey, so a usage error comes up before the user
    // is asked for a key.
    const int bits = BitsOption(args);
    ExpectBitmapName(files[2]);
    std::u16string key = ReadKey(args, "public-key", "Public key");
    const TWipeOnExit wipeKey(key);
    // A refused key stops the command here, before the cover is loaded or anything is encoded.
    ThrowUnlessSucceeded(CheckPublicKey(key));
    ThrowUnlessSucceeded(EncodeToFile(PathArgument(files[0]), LoadInput(files[1]), key, bits,
                                      PathArgument(files[2])));
    return 0;
}

int RunDecode(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {"private-key", "key-file"});
    args.ExpectPositional(2, 2);
    // This key goes to DecodeToFile as given, without the CheckPublicKey step that encode and
    // private-key have.
    std::u16string key = ReadKey(args, "private-key", "Private key");
    const TWipeOnExit wipeKey(key);
    const auto& files = args.Positional();
    ThrowUnlessSucceeded(DecodeToFile(PathArgument(files[0]), key, PathArgument(files[1])));
    return 0;
}

int RunPrivateKey(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {"key-file"});
    // The key is the optional positional; with none, ReadKey turns to --key-file or the prompt.
    args.ExpectPositional(0, 1);
    std::u16string key = ReadKey(args, "", "Public key");
    const TWipeOnExit wipeKey(key);
    ThrowUnlessSucceeded(CheckPublicKey(key));
    std::u16string privateKey = PrivateKeyOf(key);
    // The derived key is a secret of its own and needs its own wiper; wipeKey covers just the
    // public key text.
    const TWipeOnExit wipePrivateKey(privateKey);
    std::cout << Utf16ToUtf8(privateKey) << "\n";
    return 0;
}

const TCliRegistration hideRegistration(
    {"hide", "hide --bits N FILE COVER OUT",
     "Hides FILE's bytes in the low N bits (1-8) of every colour byte of the 24-bit bitmap\n"
     "      COVER and writes the bitmap OUT (.bmp). The raw embedding: nothing is encrypted.",
     50, RunHide});

const TCliRegistration revealRegistration({"reveal", "reveal STEGO OUT",
                                           "Writes the bytes hidden in the bitmap STEGO to OUT.",
                                           51, RunReveal});

// The first text is wrapped in std::string because a literal and the KeyHelp pointer cannot be
// joined with +.
const TCliRegistration encodeRegistration(
    {"encode", "encode --public-key K [--bits N] FILE COVER OUT",
     std::string("Encrypts FILE with Twofish under the private key of K and hides it in COVER\n"
                 "      (any picture, taken as 24-bit) at N bits per channel (1-8, default 1);\n"
                 "      writes the bitmap OUT (.bmp).") +
         KeyHelp,
     52, RunEncode});

const TCliRegistration decodeRegistration(
    {"decode", "decode --private-key K STEGO OUT",
     std::string("Extracts and decrypts what encode hid in the bitmap STEGO and writes it to OUT.\n"
                 "      A wrong key is not detected: it gives unreadable bytes.") +
         KeyHelp,
     53, RunDecode});

const TCliRegistration privateKeyRegistration(
    {"private-key", "private-key PUBLIC_KEY",
     std::string("Prints the private key that decodes what PUBLIC_KEY encoded.") + KeyHelp, 54,
     RunPrivateKey});

} // namespace
} // namespace qv::cli
