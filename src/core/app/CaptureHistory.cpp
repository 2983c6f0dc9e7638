/*
 * Stores captures as numbered PNG files and uses the file names as the only record of their order.
 * No list is kept in memory: Names reads the folder afresh for each Entries, Add and RemoveAll.
 * HistoryNumberOf decides which files belong to the history, and listing, pruning and removing all
 * go through it, so foreign files in the folder are left alone. Add lists, picks the next number,
 * saves and only then prunes.
 */
#include "core/app/CaptureHistory.h"

#include "core/image/PictureFile.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace qv {

namespace {

constexpr std::string_view Prefix = "capture-";
constexpr std::string_view Suffix = ".png";
constexpr std::size_t Digits = 12;

/// Names sorted by their numbers, oldest first.
void SortByNumber(std::vector<std::string>& names) {
    // Callers pass only names that HistoryNumberOf accepts, so two real numbers are compared here,
    // never an empty optional.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return HistoryNumberOf(a) < HistoryNumberOf(b);
    });
}

} // namespace

std::optional<std::uint64_t> HistoryNumberOf(std::string_view fileName) {
    // The length must be exactly 8 + 12 + 4 = 24. Testing it first keeps the substr offsets inside
    // the name.
    if (fileName.size() != Prefix.size() + Digits + Suffix.size() ||
        fileName.substr(0, Prefix.size()) != Prefix ||
        fileName.substr(Prefix.size() + Digits) != Suffix) {
        return std::nullopt;
    }
    const std::string_view digits = fileName.substr(Prefix.size(), Digits);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    // Twelve digits reach at most 999999999999, which fits in 64 bits, so the conversion of the
    // checked digits cannot fail.
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

std::string HistoryFileName(std::uint64_t number) {
    std::string digits = std::to_string(number);
    // 42 gets ten zeros in front. A number must have no more than 12 digits for HistoryNumberOf to
    // read the name back.
    if (digits.size() < Digits) {
        digits.insert(0, Digits - digits.size(), '0');
    }
    return std::string(Prefix) + digits + std::string(Suffix);
}

std::vector<std::string> HistoryNamesToPrune(const std::vector<std::string>& names,
                                             std::size_t limit) {
    std::vector<std::string> ours;
    std::copy_if(names.begin(), names.end(), std::back_inserter(ours),
                 [](const std::string& name) { return HistoryNumberOf(name).has_value(); });
    SortByNumber(ours);
    // This also keeps the unsigned subtraction below from wrapping round.
    if (ours.size() <= limit) {
        return {};
    }
    // The oldest come first, so cutting the tail leaves those to remove: five names with a limit
    // of 3 shrink to the two oldest.
    ours.resize(ours.size() - limit);
    return ours;
}

TCaptureHistory::TCaptureHistory(std::filesystem::path folder, std::size_t limit)
    : fFolder(std::move(folder))
    , fLimit(limit) {}

std::vector<std::string> TCaptureHistory::Names() const {
    std::vector<std::string> names;
    std::error_code ec;
    // An absent or unreadable folder sets ec at once and the loop never runs; an error while
    // advancing ends it with the names found so far.
    for (std::filesystem::directory_iterator it(fFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (HistoryNumberOf(name) && it->is_regular_file(ec)) {
            names.push_back(std::move(name));
        }
    }
    SortByNumber(names);
    return names;
}

std::vector<std::filesystem::path> TCaptureHistory::Entries() const {
    std::vector<std::filesystem::path> entries;
    const std::vector<std::string> names = Names();
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        entries.push_back(fFolder / *name);
    }
    return entries;
}

std::optional<std::filesystem::path> TCaptureHistory::Add(const TBitmap& picture) {
    if (fLimit == 0) {
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(fFolder, ec);
    const std::vector<std::string> names = Names();
    // Counts on from the highest number present, not from the number of files, so gaps are not
    // refilled: with 3 and 7 left the next is 8. An empty history starts at 1.
    const std::uint64_t next = names.empty() ? 1 : *HistoryNumberOf(names.back()) + 1;
    const std::filesystem::path file = fFolder / HistoryFileName(next);
    // Saving comes before pruning, so when it throws no older capture has been removed.
    SavePictureFile(picture, file, TPictureFormat::Png);
    std::vector<std::string> all = names;
    all.push_back(file.filename().string());
    for (const std::string& old : HistoryNamesToPrune(all, fLimit)) {
        // The error is ignored; a file that could not be removed is listed again and retried by
        // the next Add.
        std::filesystem::remove(fFolder / old, ec);
    }
    return file;
}

void TCaptureHistory::Remove(const std::filesystem::path& file) {
    // The paths are compared as written, without asking the file system, so file must spell the
    // folder as fFolder does. Paths from Entries do.
    if (file.parent_path() == fFolder && HistoryNumberOf(file.filename().string())) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
}

void TCaptureHistory::RemoveAll() {
    for (const std::filesystem::path& file : Entries()) {
        Remove(file);
    }
}

} // namespace qv
