/*
 * Builds the catalogue of filter classes that users pick from by name. A fixed table of classes
 * gives the order, each class name is turned into a display name, and the pairs go into a list
 * that can be searched by name or by class. FillFilterList ties these together, and after it an
 * index into the list is also the class's position in the table.
 */
#include "core/filters/FilterCatalogue.h"

#include "core/filters/FixedKernelFilters.h"
#include "core/filters/GaussianFilters.h"
#include "core/filters/NeighbourhoodFilters.h"
#include "core/filters/TCustomFilter.h"

#include <algorithm>
#include <cctype>

namespace qv {

// Cuts by length alone, one character in front and six behind, without checking that they are "T"
// and "Filter". "TSmoothConeFilter" has 17 characters, so 10 are kept: "SmoothCone".
std::string FilterDisplayName(std::string_view className) {
    if (className.size() < 7) {
        return {};
    }
    std::string name(className.substr(1, className.size() - 7));
    // Walks from the back so that an inserted space shifts only characters already looked at.
    // Stopping at index 1 keeps a space from landing in front of the name.
    for (std::size_t i = name.size(); i-- > 1;) {
        if (!(name[i] >= 'a' && name[i] <= 'z')) {
            name.insert(i, 1, ' ');
        }
    }
    return name;
}

const TFilterList::TEntry& TFilterList::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        throw EInvalidOperation("List index out of bounds (" + std::to_string(index) + ")");
    }
    // The reference points into the vector, so a later Add or Clear can leave it dangling.
    return fEntries[static_cast<std::size_t>(index)];
}

int TFilterList::IndexOf(std::string_view name) const {
    const auto same = [name](const TEntry& entry) {
        // The length check must come first, since std::equal reads as many characters from the
        // entry as `name` has. The casts keep negative char values away from std::tolower, where
        // they are undefined.
        return entry.Name.size() == name.size() &&
               std::equal(name.begin(), name.end(), entry.Name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    const auto found = std::find_if(fEntries.begin(), fEntries.end(), same);
    return found == fEntries.end() ? -1 : static_cast<int>(found - fEntries.begin());
}

int TFilterList::IndexOfClass(TImageFilterClass filterClass) const {
    const auto found =
        std::find_if(fEntries.begin(), fEntries.end(),
                     [filterClass](const TEntry& e) { return e.Class == filterClass; });
    return found == fEntries.end() ? -1 : static_cast<int>(found - fEntries.begin());
}

// Duplicates are accepted, but the searches return the first match, so a later entry of the same
// name is reached by index only.
void TFilterList::Add(std::string name, TImageFilterClass filterClass) {
    fEntries.push_back({std::move(name), filterClass});
}

// Built on the first call and kept for the program's life. Inserting a class in the middle shifts
// the list index of every class after it.
const std::vector<TImageFilterClass>& RegisteredFilterClasses() {
    // clang-format off
    static const std::vector<TImageFilterClass> classes = {
        ClassOf<TCustomFilter>(),            ClassOf<TAverageFilter>(),
        ClassOf<TAverageMoreFilter>(),       ClassOf<TBlurFilter>(),
        ClassOf<TBlurMoreFilter>(),          ClassOf<TGaussianBlurFilter>(),
        ClassOf<TLowPassFilter>(),           ClassOf<TSmoothFilter>(),
        ClassOf<TSmoothCircleFilter>(),      ClassOf<TSmoothConeFilter>(),
        ClassOf<TSmoothPyramidalFilter>(),   ClassOf<TSharpenFilter>(),
        ClassOf<TSharpenMoreFilter>(),       ClassOf<TUnsharpMaskFilter>(),
        ClassOf<THighPassFilter>(),          ClassOf<TLaplacianFilter>(),
        ClassOf<TEdgeFilter>(),              ClassOf<TPrewittNorthSouthFilter>(),
        ClassOf<TPrewittSouthNorthFilter>(), ClassOf<TPrewittEastWestFilter>(),
        ClassOf<TPrewittWestEastFilter>(),   ClassOf<TPrewittEdgeFilter>(),
        ClassOf<TSobelNorthSouthFilter>(),   ClassOf<TSobelSouthNorthFilter>(),
        ClassOf<TSobelEastWestFilter>(),     ClassOf<TSobelWestEastFilter>(),
        ClassOf<TSobelEdgeFilter>(),         ClassOf<TLineMaskVerticalFilter>(),
        ClassOf<TLineMaskHorizontalFilter>(),ClassOf<TLineMaskFilter>(),
        ClassOf<TEmbossFilter>(),            ClassOf<TEmbossColorFilter>(),
        ClassOf<TMosaicFilter>(),            ClassOf<TMinimumFilter>(),
        ClassOf<TMaximumFilter>(),           ClassOf<TMaxMinFilter>(),
        ClassOf<TMinMaxFilter>(),            ClassOf<TMedianFilter>(),
        ClassOf<TDegrainBrightFilter>(),     ClassOf<TDegrainDarkFilter>(),
        ClassOf<TDegrainFilter>(),
    };
    // clang-format on
    return classes;
}

void FillFilterList(TFilterList& list) {
    list.Clear();
    for (const TImageFilterClass filterClass : RegisteredFilterClasses()) {
        list.Add(FilterDisplayName(filterClass->ClassName), filterClass);
    }
}

} // namespace qv
