// The capture history: every new capture kept as a PNG file in a folder of its own, named by a
// rising number so the newest sorts last, and pruned to the newest `limit` files.
#pragma once

#include "core/image/TBitmap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The number of a history file's name ("capture-000000000042.png" gives 42); nothing for a
/// name the history did not give, which it never lists or removes.
std::optional<std::uint64_t> HistoryNumberOf(std::string_view fileName);

/// The name of history file number `number`: "capture-" and 12 digits, ".png".
std::string HistoryFileName(std::uint64_t number);

/// Of the history's file names `names` (others are ignored), those to remove so that the newest
/// `limit` stay, oldest first.
std::vector<std::string> HistoryNamesToPrune(const std::vector<std::string>& names,
                                             std::size_t limit);

class TCaptureHistory {
public:
    /// The history in `folder` (created on the first Add), keeping the newest `limit` captures;
    /// a limit of 0 keeps nothing new and removes nothing.
    TCaptureHistory(std::filesystem::path folder, std::size_t limit);

    /// The history's files, newest first; an absent folder gives none.
    [[nodiscard]] std::vector<std::filesystem::path> Entries() const;
    /// Writes `picture` as the newest file (through a temporary file, so a failure leaves no
    /// half-written one) and removes the oldest beyond the limit. Returns the new file, or
    /// nothing when the limit is 0. Throws EFileError when the file cannot be written.
    std::optional<std::filesystem::path> Add(const TBitmap& picture);
    /// Removes one of the history's files; anything else is left alone.
    void Remove(const std::filesystem::path& file);
    /// Removes every file of the history.
    void RemoveAll();
    [[nodiscard]] const std::filesystem::path& Folder() const noexcept { return fFolder; }
    [[nodiscard]] std::size_t Limit() const noexcept { return fLimit; }

private:
    [[nodiscard]] std::vector<std::string> Names() const;

    std::filesystem::path fFolder;
    std::size_t fLimit;
};

} // namespace qv
