/*
 * Edits a filter's kernels and turns them into bytes and back. Edits reshape the storage through
 * ResizeKernel and report with Changed, and the longer operations hold a TUpdateBracket around
 * their steps. The stream form carries a header with settings and dimensions before the values,
 * while the property form is bare values and relies on the dimensions being set beforehand. Both
 * binary forms copy fKernel in storage order, whereas SetKernel and GetKernel deal in external
 * order, so the two kinds of value list are not interchangeable.
 */
#include "core/filters/TCustomFilter.h"

#include <algorithm>
#include <array>
#include <string>

namespace qv {

namespace {

// Two int32 fields, one byte and three uint16 fields: 4 + 4 + 1 + 2 + 2 + 2 = 15. It has to match
// both the appends in SaveToStream and the offsets in LoadFromStream.
constexpr std::size_t HeaderBytes = 15;
/// Kernel data is read in pieces, so a stream that claims a huge kernel but
/// ends early fails before the whole claim is allocated.
constexpr std::size_t ReadChunkValues = 1 << 16;

// Assembling the value from single bytes gives the same result on any host byte order and needs no
// alignment. Each byte is widened to unsigned first, so shifting the top one by 24 cannot overflow
// a signed int.
std::int32_t ReadInt32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                     (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24));
}

std::uint16_t ReadUInt16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Shifts the unsigned bit pattern, lowest byte first, so negative values round-trip through
// ReadInt32: -2 becomes FE FF FF FF.
void AppendInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

void AppendUInt16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A partial read counts as failure too: gcount is compared with the full request, so callers go on
// only with a completely filled buffer.
void ReadExactly(std::istream& stream, std::uint8_t* target, std::size_t count) {
    stream.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(stream.gcount()) != count) {
        throw EReadError("Stream read error");
    }
}

} // namespace

TCustomFilter::TCustomFilter(TPersistent* AOwner)
    : TImageBaseFilter(AOwner) {
    ResizeKernel(1, 3, 3);
}

// The three dimension setters work alike: each passes the other two current dimensions along with
// the new one, and reports a change only if ResizeKernel returns true.
void TCustomFilter::SetKernelCount(std::uint16_t Value) {
    if (ResizeKernel(Value, KernelWidth(), KernelHeight())) {
        Changed();
    }
}

void TCustomFilter::SetKernelWidth(std::uint16_t Value) {
    if (ResizeKernel(KernelCount(), Value, KernelHeight())) {
        Changed();
    }
}

void TCustomFilter::SetKernelHeight(std::uint16_t Value) {
    if (ResizeKernel(KernelCount(), KernelWidth(), Value)) {
        Changed();
    }
}

void TCustomFilter::SetKernel(std::uint16_t aCount, std::uint16_t aWidth, std::uint16_t aHeight,
                              std::optional<std::span<const std::int32_t>> pValues) {
    // Checked before anything is touched, so a wrong length leaves the filter as it was. Widening
    // the first factor to size_t keeps the product out of int arithmetic, which large 16-bit
    // dimensions would overflow.
    if (pValues && pValues->size() != static_cast<std::size_t>(aCount) * aWidth * aHeight) {
        throw EInvalidOperation(
            "The kernel needs " +
            std::to_string(static_cast<std::size_t>(aCount) * aWidth * aHeight) + " values, not " +
            std::to_string(pValues->size()));
    }
    const TUpdateBracket bracket(*this);
    if (ResizeKernel(aCount, aWidth, aHeight)) {
        Changed();
    }
    if (pValues) {
        LoadKernelValues(*pValues);
    }
}

// Goes through the 1-based accessor rather than copying fKernel, because the result is in external
// order. The column varies fastest: with two 3 x 3 kernels, the value at kernel 2, row 1, column 1
// lands at index 9.
std::vector<std::int32_t> TCustomFilter::GetKernel() const {
    std::vector<std::int32_t> values;
    values.reserve(fKernel.size());
    for (std::uint16_t k = 1; k <= KernelCount(); ++k) {
        for (std::uint16_t r = 1; r <= KernelHeight(); ++r) {
            for (std::uint16_t c = 1; c <= KernelWidth(); ++c) {
                values.push_back(GetKernels(k, r, c));
            }
        }
    }
    return values;
}

// Gathers everything in memory and writes it in one call; a single 3 x 3 kernel takes 15 + 9 * 4 =
// 51 bytes.
void TCustomFilter::SaveToStream(std::ostream& Stream) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(HeaderBytes + fKernel.size() * 4);
    AppendInt32(bytes, Bias());
    AppendInt32(bytes, ScaleFactor());
    bytes.push_back(static_cast<std::uint8_t>(KernelMergeOp()));
    AppendUInt16(bytes, KernelCount());
    AppendUInt16(bytes, KernelWidth());
    AppendUInt16(bytes, KernelHeight());
    for (const std::int32_t value : fKernel) {
        AppendInt32(bytes, value);
    }
    Stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    if (!Stream) {
        throw EFileError("Stream write error");
    }
}

void TCustomFilter::LoadFromStream(std::istream& Stream) {
    std::array<std::uint8_t, HeaderBytes> header{};
    ReadExactly(Stream, header.data(), header.size());
    const std::int32_t bias = ReadInt32(&header[0]);
    const std::int32_t scale = ReadInt32(&header[4]);
    const std::uint8_t op = header[8];
    const std::uint16_t count = ReadUInt16(&header[9]);
    const std::uint16_t width = ReadUInt16(&header[11]);
    const std::uint16_t height = ReadUInt16(&header[13]);
    // The byte must be checked before it is cast to the enum below; being unsigned, it needs only
    // the upper bound.
    if (op > opRMS) {
        throw EInvalidKernelData("Invalid kernel merge operation " + std::to_string(op) +
                                 " in the filter stream (0 to 3 allowed)");
    }
    // Three 16-bit factors multiply to less than 2^48, so the 64-bit product is exact and the
    // limit check cannot be fooled by wraparound.
    const std::int64_t valueCount = std::int64_t{count} * width * height;
    if (valueCount > MaxKernelValues) {
        throw EInvalidKernelData("The filter stream's kernel of " + std::to_string(count) + " x " +
                                 std::to_string(width) + " x " + std::to_string(height) +
                                 " values is larger than the " + std::to_string(MaxKernelValues) +
                                 " values a filter holds");
    }
    // Grows with the data actually read; reserving the claimed count here would defeat the reading
    // in pieces.
    std::vector<std::int32_t> values;
    std::vector<std::uint8_t> chunk;
    auto remaining = static_cast<std::size_t>(valueCount);
    while (remaining > 0) {
        const std::size_t take = std::min(remaining, ReadChunkValues);
        chunk.resize(take * 4);
        ReadExactly(Stream, chunk.data(), chunk.size());
        for (std::size_t i = 0; i < take; ++i) {
            values.push_back(ReadInt32(&chunk[i * 4]));
        }
        remaining -= take;
    }
    // Up to this point only locals were filled, so an exception from the checks or reads above
    // leaves the filter unchanged.
    const TUpdateBracket bracket(*this);
    SetBias(bias);
    SetScaleFactor(scale);
    SetKernelMergeOp(static_cast<TKernelMergeOp>(op));
    ResizeKernel(count, width, height);
    // Must follow ResizeKernel, whose reshaping zeroes the storage. The values arrived in storage
    // order, so they are moved in without reordering.
    fKernel = std::move(values);
    Changed();
}

std::optional<std::vector<std::uint8_t>> TCustomFilter::WriteKernelProperty() const {
    // Also true for an empty kernel, which therefore yields nothing as well.
    if (std::all_of(fKernel.begin(), fKernel.end(), [](std::int32_t v) { return v == 0; })) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(fKernel.size() * 4);
    for (const std::int32_t value : fKernel) {
        AppendInt32(bytes, value);
    }
    return bytes;
}

void TCustomFilter::ReadKernelProperty(std::span<const std::uint8_t> data) {
    // The data carries no dimensions, so its length is the one thing that can be checked against
    // the current shape: a single 3 x 3 kernel needs exactly 36 bytes.
    if (data.size() != fKernel.size() * 4) {
        throw EInvalidKernelData("The \"Kernel\" property holds " + std::to_string(data.size()) +
                                 " bytes; a kernel of " + std::to_string(KernelCount()) + " x " +
                                 std::to_string(KernelWidth()) + " x " +
                                 std::to_string(KernelHeight()) + " needs " +
                                 std::to_string(fKernel.size() * 4));
    }
    const TUpdateBracket bracket(*this);
    bool differs = false;
    for (std::size_t i = 0; i < fKernel.size(); ++i) {
        const std::int32_t value = ReadInt32(&data[i * 4]);
        // The comparison has to come before the overwrite on the next line; once a difference is
        // found, the flag stays set.
        differs = differs || fKernel[i] != value;
        fKernel[i] = value;
    }
    if (differs) {
        Changed();
    }
}

void TCustomFilter::Assign(const TPersistent& source) {
    const TUpdateBracket bracket(*this);
    // Any filter type qualifies, since the copied state is read through the base class. For other
    // sources the cast gives null and just the base Assign below runs.
    if (const auto* filter = dynamic_cast<const TImageBaseFilter*>(&source)) {
        SetBias(filter->Bias());
        SetScaleFactor(filter->ScaleFactor());
        SetKernelMergeOp(filter->KernelMergeOp());
        const bool resized =
            ResizeKernel(filter->KernelCount(), filter->KernelWidth(), filter->KernelHeight());
        // A reshape counts as a change even if the values then match, for instance when both
        // kernels are all zeros; with an equal shape, the values decide.
        if (resized || fKernel != filter->fKernel) {
            fKernel = filter->fKernel;
            Changed();
        }
    }
    TImageBaseProcess::Assign(source);
}

} // namespace qv
