// The registered filters: 41 classes in a fixed order, named after their
// classes.
#pragma once

#include "core/filters/TImageBaseFilter.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The display name of a filter class name: the leading "T" and trailing
/// "Filter" dropped and a space put before every character after the first that
/// is not a lower-case ASCII letter
/// ("TSmoothConeFilter" gives "Smooth Cone").
std::string FilterDisplayName(std::string_view className);

/// Registered names with their classes, in catalogue order; names compare
/// without regard to case.
class TFilterList {
public:
    struct TEntry {
        std::string Name;
        TImageFilterClass Class;
    };

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(fEntries.size()); }
    [[nodiscard]] const TEntry& operator[](int index) const;
    [[nodiscard]] const std::vector<TEntry>& Entries() const noexcept { return fEntries; }
    /// The index of `name` (case-insensitive), or -1.
    [[nodiscard]] int IndexOf(std::string_view name) const;
    /// The index of the entry whose class is `filterClass`, or -1.
    [[nodiscard]] int IndexOfClass(TImageFilterClass filterClass) const;

    void Clear() { fEntries.clear(); }
    void Add(std::string name, TImageFilterClass filterClass);

private:
    std::vector<TEntry> fEntries;
};

/// The 41 filter classes in catalogue order.
const std::vector<TImageFilterClass>& RegisteredFilterClasses();

/// Clears `list` and adds every registered class under its display name, in
/// catalogue order.
void FillFilterList(TFilterList& list);

} // namespace qv
