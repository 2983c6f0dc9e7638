/*
 * Works out the argument vector that opens a bitmap in a picture editor; it starts no process
 * itself. PaintProgramCommand takes the first source that yields a command: the user's default
 * application, a fixed list of editors, then xdg-open. The default is followed from mimeapps.list
 * to a desktop entry id, from there to the entry's file in the data folders, and its Exec line is
 * then split into arguments and filled in with the file. The environment is read in
 * TDesktopLookup::FromEnvironment, and the later steps see just the folders and names gathered
 * there. An empty vector means nothing fitted.
 */
#include "platform/linux/PaintProgram.h"

#include "platform/linux/FileUri.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace qv::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* BitmapType = "image/bmp";

// Common raster editors, most suitable first: simple paint programs before the large suites.
constexpr const char* CommonEditors[] = {"pinta",   "kolourpaint", "gimp",   "krita",
                                         "mtpaint", "drawing",     "mypaint"};

// Empty parts are dropped, so "a;;b;" gives a and b. PathList depends on this when it looks at the
// first character of each entry.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// An unset variable and an empty one both take the fallback. A variable that is set but holds just
// relative entries gives an empty list, not the fallback.
std::vector<fs::path> PathList(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    std::vector<fs::path> folders;
    for (const std::string& entry :
         Split(value != nullptr && *value != '\0' ? value : fallback, ':')) {
        if (entry.front() == '/') { // relative entries are invalid and ignored
            folders.emplace_back(entry);
        }
    }
    return folders;
}

// A relative value counts as unset, and the folder below HOME takes its place. Without an absolute
// HOME the result is an empty path, which FromEnvironment leaves out of its lists.
fs::path HomeBase(const char* variable, const char* belowHome) {
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && *home == '/' ? fs::path(home) / belowHome : fs::path();
}

// The file type is tested too, because folders usually carry the execute permission. With the
// error code overload a missing path yields false instead of an exception.
bool IsExecutable(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> FindProgram(const std::string& name, const TDesktopLookup& lookup) {
    if (name.empty()) {
        return std::nullopt;
    }
    // A name with a slash is not searched for. Something like "bin/tool" is refused, since its
    // meaning would depend on the current folder.
    if (name.find('/') != std::string::npos) {
        const fs::path path(name);
        return path.is_absolute() && IsExecutable(path) ? std::optional(path) : std::nullopt;
    }
    for (const fs::path& folder : lookup.SearchPath) {
        if (IsExecutable(folder / name)) {
            return folder / name;
        }
    }
    return std::nullopt;
}

using TGroup = std::vector<std::pair<std::string, std::string>>;

// The key=value lines of one [group] of a desktop entry or mimeapps.list file.
TGroup ReadGroup(const fs::path& file, const std::string& group) {
    // A file that cannot be opened ends the loop at its first read, so it gives the same empty
    // result as a file without the group.
    std::ifstream in(file);
    TGroup entries;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inside = line == "[" + group + "]";
            continue;
        }
        // The first equals sign divides the line, so "Exec=app --size=2" keeps "app --size=2" as
        // its value.
        const std::size_t equals = line.find('=');
        if (inside && equals != std::string::npos) {
            auto trim = [](const std::string& text) {
                const auto first = text.find_first_not_of(" \t");
                const auto last = text.find_last_not_of(" \t");
                return first == std::string::npos ? std::string()
                                                  : text.substr(first, last - first + 1);
            };
            entries.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
        }
    }
    return entries;
}

// The first entry wins when a key is repeated. A missing key and an empty value look the same to
// the caller.
std::string Value(const TGroup& group, const std::string& key) {
    for (const auto& [name, value] : group) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

// The Exec key's arguments (desktop entry rules: string escapes, then double quotes in which
// a backslash escapes ", `, $ and \).
std::vector<std::string> ExecArguments(const std::string& exec) {
    std::string text;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char next = exec[i + 1];
            if (next == 's' || next == 'n' || next == 't' || next == 'r') {
                text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : '\r';
                ++i;
                continue;
            }
        }
        text += exec[i];
    }
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    // Tells an argument not yet begun from an empty one: a pair of quotes with nothing inside sets
    // this and so yields an empty argument.
    bool started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == '"') {
                // A closing quote does not end the argument: app "a b"c gives two arguments, app
                // and a bc.
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = started = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (started) {
                arguments.push_back(current);
                current.clear();
                started = false;
            }
        } else {
            current += c;
            started = true;
        }
    }
    if (started) {
        arguments.push_back(current);
    }
    return arguments;
}

// The command of a desktop entry for one file, its field codes expanded; the file is added at
// the end when the entry names no place for it. Nothing when the program is not installed.
std::vector<std::string> EntryCommand(const fs::path& entryFile, const TGroup& entry,
                                      const fs::path& file, const TDesktopLookup& lookup) {
    std::vector<std::string> command;
    bool fileGiven = false;
    for (const std::string& argument : ExecArguments(Value(entry, "Exec"))) {
        // A code that is the whole argument is replaced by one argument, so a path with spaces is
        // not split: splitting was finished before the path came in.
        if (argument == "%f" || argument == "%F" || argument == "%u" || argument == "%U") {
            command.push_back(argument[1] == 'u' || argument[1] == 'U' ? FileUri(file)
                                                                       : file.string());
            fileGiven = true;
            continue;
        }
        if (argument == "%i") {
            if (const std::string icon = Value(entry, "Icon"); !icon.empty()) {
                command.insert(command.end(), {"--icon", icon});
            }
            continue;
        }
        // Codes within a longer argument: with /tmp/a.bmp, "--open=%f" becomes
        // "--open=/tmp/a.bmp", and "50%%" becomes "50%". A percent sign at the very end has no
        // code after it and is copied.
        std::string expanded;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] != '%' || i + 1 == argument.size()) {
                expanded += argument[i];
                continue;
            }
            const char code = argument[++i];
            if (code == '%') {
                expanded += '%';
            } else if (code == 'c') {
                expanded += Value(entry, "Name");
            } else if (code == 'k') {
                expanded += entryFile.string();
            } else if (code == 'f' || code == 'F') {
                expanded += file.string();
                fileGiven = true;
            } else if (code == 'u' || code == 'U') {
                expanded += FileUri(file);
                fileGiven = true;
            } // deprecated and unknown codes are dropped
        }
        command.push_back(expanded);
    }
    if (command.empty()) {
        return {};
    }
    const auto program = FindProgram(command.front(), lookup);
    if (!program) {
        return {};
    }
    command.front() = program->string();
    if (!fileGiven) {
        command.push_back(file.string());
    }
    return command;
}

std::optional<fs::path> FindDesktopEntry(const std::string& id, const TDesktopLookup& lookup) {
    std::string nested = id; // "vendor-app.desktop" may live as vendor/app.desktop
    std::replace(nested.begin(), nested.end(), '-', '/');
    // The folder order counts more than the form of the name: a nested file in an earlier folder
    // is taken before a flat one in a later folder.
    for (const fs::path& data : lookup.DataDirs) {
        for (const std::string& name : {id, nested}) {
            std::error_code ec;
            const fs::path file = data / "applications" / name;
            if (fs::is_regular_file(file, ec)) {
                return file;
            }
        }
    }
    return std::nullopt;
}

// Whole items are compared, so "Viewer" is not found in "ImageViewer;Graphics;".
bool Contains(const std::string& list, const char* item) {
    const auto items = Split(list, ';');
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The user's default application for bitmaps (the first installed one the mimeapps.list files
// name, in their order of precedence), when it is a picture editor rather than a viewer.
std::vector<std::string> DefaultEditorCommand(const fs::path& file, const TDesktopLookup& lookup) {
    std::vector<fs::path> lists;
    // Within a folder the files of the named desktops come before the general one: with gnome in
    // Desktops, gnome-mimeapps.list is read ahead of mimeapps.list.
    auto add = [&](const fs::path& folder) {
        for (const std::string& desktop : lookup.Desktops) {
            lists.push_back(folder / (desktop + "-mimeapps.list"));
        }
        lists.push_back(folder / "mimeapps.list");
    };
    for (const fs::path& folder : lookup.ConfigDirs) {
        add(folder);
    }
    for (const fs::path& folder : lookup.DataDirs) {
        add(folder / "applications");
    }
    // Each continue passes over an id that cannot be used here, and the search goes to the next
    // id, then the next list. The first usable one ends it.
    for (const fs::path& list : lists) {
        for (const std::string& id :
             Split(Value(ReadGroup(list, "Default Applications"), BitmapType), ';')) {
            const auto entryFile = FindDesktopEntry(id, lookup);
            if (!entryFile) {
                continue;
            }
            const TGroup entry = ReadGroup(*entryFile, "Desktop Entry");
            if (Value(entry, "Type") != "Application" || Value(entry, "Hidden") == "true") {
                continue;
            }
            // TryExec names a program whose absence marks the entry as not installed, even if its
            // Exec program could be found.
            if (const std::string tryExec = Value(entry, "TryExec");
                !tryExec.empty() && !FindProgram(tryExec, lookup)) {
                continue;
            }
            std::vector<std::string> command = EntryCommand(*entryFile, entry, file, lookup);
            if (command.empty()) {
                continue;
            }
            // This is the default; it counts only when it edits pictures.
            const std::string categories = Value(entry, "Categories");
            const bool editor =
                (Contains(categories, "RasterGraphics") || Contains(categories, "2DGraphics")) &&
                !Contains(categories, "Viewer");
            // A viewer ends the search with an empty result instead of letting a later id stand in
            // for the default; PaintProgramCommand then turns to the common editors.
            return editor ? command : std::vector<std::string>{};
        }
    }
    return {};
}

} // namespace

TDesktopLookup TDesktopLookup::FromEnvironment() {
    TDesktopLookup lookup;
    if (fs::path home = HomeBase("XDG_CONFIG_HOME", ".config"); !home.empty()) {
        lookup.ConfigDirs.push_back(home);
    }
    for (const fs::path& folder : PathList("XDG_CONFIG_DIRS", "/etc/xdg")) {
        lookup.ConfigDirs.push_back(folder);
    }
    if (fs::path home = HomeBase("XDG_DATA_HOME", ".local/share"); !home.empty()) {
        lookup.DataDirs.push_back(home);
    }
    for (const fs::path& folder : PathList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        lookup.DataDirs.push_back(folder);
    }
    if (const char* desktops = std::getenv("XDG_CURRENT_DESKTOP"); desktops != nullptr) {
        for (std::string desktop : Split(desktops, ':')) {
            // tolower is undefined for most negative values, which a plain char can hold, hence
            // the unsigned char.
            std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            lookup.Desktops.push_back(desktop);
        }
    }
    lookup.SearchPath = PathList("PATH", "/usr/local/bin:/usr/bin:/bin");
    return lookup;
}

std::vector<std::string> PaintProgramCommand(const fs::path& bitmapFile,
                                             const TDesktopLookup& lookup) {
    if (auto command = DefaultEditorCommand(bitmapFile, lookup); !command.empty()) {
        return command;
    }
    for (const char* editor : CommonEditors) {
        if (const auto program = FindProgram(editor, lookup)) {
            return {program->string(), bitmapFile.string()};
        }
    }
    // The last resort may open the very viewer passed over above.
    if (const auto opener = FindProgram("xdg-open", lookup)) {
        return {opener->string(), bitmapFile.string()};
    }
    return {};
}

} // namespace qv::platform
