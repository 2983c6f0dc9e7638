#include "core/steg/UStegProcess.h"

#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/base/RowBands.h"
#include "core/image/BmpFile.h"
#include "core/steg/UStegBits.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t SizeFieldBits = 32;
constexpr std::uint64_t MaxHiddenSize = std::numeric_limits<std::int32_t>::max();
/// The data bytes one piece of a parallel walk carries: large enough that handing a piece to
/// another core costs little against walking it.
constexpr std::size_t ParallelPieceBytes = std::size_t{64} << 10;

bool BitsPerChannelValid(int bits) noexcept {
    return bits >= 1 && bits <= 8;
}

/// Walks the colour bytes that carry hidden bits, in layout order: row 0 from
/// its second pixel, then every following row whole. The filler bytes at the
/// end of a stored row are skipped. `Bitmap` is TBitmap for writing and const
/// TBitmap for reading.
template <typename Bitmap>
class TCarrierWalk {
public:
    using TByte = decltype(std::declval<Bitmap&>().ScanLine(0));

    explicit TCarrierWalk(Bitmap& bitmap)
        : fBitmap(bitmap)
        , fRowBytes(3 * static_cast<std::size_t>(bitmap.Width()))
        , fNext(bitmap.ScanLine(0) + 3)
        , fEnd(bitmap.ScanLine(0) + fRowBytes) {}

    /// Starts at carrier byte `carrier` (0 is the one after the header pixel). The caller
    /// guarantees that it exists.
    TCarrierWalk(Bitmap& bitmap, std::uint64_t carrier)
        : fBitmap(bitmap)
        , fRowBytes(3 * static_cast<std::size_t>(bitmap.Width())) {
        const std::uint64_t at = carrier + 3;
        fRow = static_cast<int>(at / fRowBytes);
        fNext = bitmap.ScanLine(fRow) + at % fRowBytes;
        fEnd = bitmap.ScanLine(fRow) + fRowBytes;
    }

    /// The next carrier byte. The caller guarantees that one exists.
    TByte Next() noexcept {
        // A loop, not an if: row 0 of a one-pixel-wide image carries nothing.
        while (fNext == fEnd) {
            ++fRow;
            fNext = fBitmap.ScanLine(fRow);
            fEnd = fNext + fRowBytes;
        }
        return fNext++;
    }

private:
    Bitmap& fBitmap;
    std::size_t fRowBytes;
    int fRow = 0;
    TByte fNext;
    TByte fEnd;
};

/// Feeds the size field's four bytes, then the data bytes.
class TByteFeed {
public:
    /// Starts at byte `first` of the stream (the size field's four bytes, then the data).
    TByteFeed(const std::array<std::uint8_t, 4>& head, std::span<const std::uint8_t> data,
              std::uint64_t first = 0)
        : fNext(head.data() + std::min<std::uint64_t>(first, head.size()))
        , fEnd(head.data() + head.size())
        , fData(data) {
        if (first > head.size()) {
            fNext = fEnd = data.data() + (first - head.size());
            fData = data.subspan(static_cast<std::size_t>(first - head.size()));
        }
    }
    std::uint32_t Next() noexcept {
        if (fNext == fEnd) {
            fNext = fData.data();
            fEnd = fData.data() + fData.size();
        }
        return *fNext++;
    }

private:
    const std::uint8_t* fNext;
    const std::uint8_t* fEnd;
    std::span<const std::uint8_t> fData;
};

/// Writes `totalBits` bits from `feed`, n bits per carrier byte. The last
/// carrier byte may take fewer than n bits; its remaining low bits keep the
/// cover's values, as everything after the payload does.
template <int N>
void EmbedBits(TCarrierWalk<TBitmap>& walk, TByteFeed& feed, std::uint64_t totalBits) noexcept {
    constexpr std::uint32_t mask = (1u << N) - 1u;
    std::uint32_t pending = 0;
    int pendingBits = 0;
    for (std::uint64_t full = totalBits / N; full > 0; --full) {
        if (pendingBits < N) {
            pending |= feed.Next() << pendingBits;
            pendingBits += 8;
        }
        std::uint8_t* byte = walk.Next();
        *byte = static_cast<std::uint8_t>((*byte & ~mask) | (pending & mask));
        pending >>= N;
        pendingBits -= N;
    }
    const auto rest = static_cast<int>(totalBits % N);
    if (rest > 0) {
        if (pendingBits < rest) {
            pending |= feed.Next() << pendingBits;
        }
        const std::uint32_t partMask = (1u << rest) - 1u;
        std::uint8_t* byte = walk.Next();
        *byte = static_cast<std::uint8_t>((*byte & ~partMask) | (pending & partMask));
    }
}

/// Reads whole bytes, n bits per carrier byte, least significant first. Reads a
/// carrier byte only when its bits are needed, so it never runs beyond the last
/// position it has to touch.
template <int N>
class TBitReader {
public:
    explicit TBitReader(TCarrierWalk<const TBitmap>& walk)
        : fWalk(walk) {}
    /// Starts `skip` bits into the walk's next carrier byte.
    TBitReader(TCarrierWalk<const TBitmap>& walk, int skip)
        : fWalk(walk) {
        if (skip > 0) {
            fPending = (*fWalk.Next() & ((1u << N) - 1u)) >> skip;
            fPendingBits = N - skip;
        }
    }
    std::uint8_t NextByte() noexcept {
        constexpr std::uint32_t mask = (1u << N) - 1u;
        while (fPendingBits < 8) {
            fPending |= (*fWalk.Next() & mask) << fPendingBits;
            fPendingBits += N;
        }
        const auto byte = static_cast<std::uint8_t>(fPending);
        fPending >>= 8;
        fPendingBits -= 8;
        return byte;
    }

private:
    TCarrierWalk<const TBitmap>& fWalk;
    std::uint32_t fPending = 0;
    int fPendingBits = 0;
};

template <typename F>
void DispatchBits(int bits, F&& run) {
    switch (bits) {
    case 1:
        run(std::integral_constant<int, 1>{});
        break;
    case 2:
        run(std::integral_constant<int, 2>{});
        break;
    case 3:
        run(std::integral_constant<int, 3>{});
        break;
    case 4:
        run(std::integral_constant<int, 4>{});
        break;
    case 5:
        run(std::integral_constant<int, 5>{});
        break;
    case 6:
        run(std::integral_constant<int, 6>{});
        break;
    case 7:
        run(std::integral_constant<int, 7>{});
        break;
    default:
        run(std::integral_constant<int, 8>{});
        break;
    }
}

int ReadHeader(const TBitmap& bitmap) noexcept {
    const std::uint8_t* pixel = bitmap.ScanLine(0);
    return (pixel[0] & 3) | ((pixel[1] & 1) << 2) | ((pixel[2] & 1) << 3);
}

void WriteHeader(TBitmap& bitmap, int bits) noexcept {
    std::uint8_t* pixel = bitmap.ScanLine(0);
    const auto n = static_cast<std::uint32_t>(bits);
    pixel[0] = PutByteBit(PutByteBit(pixel[0], 0, TestBit(n, 0)), 1, TestBit(n, 1));
    pixel[1] = PutByteBit(pixel[1], 0, TestBit(n, 2));
    pixel[2] = PutByteBit(pixel[2], 0, TestBit(n, 3));
}

/// What an extraction found: the stored size and the data bytes the image holds
/// of it.
struct TExtracted {
    std::int32_t StoredSize = 0;
    std::vector<std::uint8_t> Data;
};

template <int N>
TExtracted ReadPayload(const TBitmap& bitmap, std::int64_t readable) {
    TCarrierWalk<const TBitmap> walk(bitmap);
    TBitReader<N> reader(walk);
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) {
        size |= std::uint32_t{reader.NextByte()} << (8 * i);
    }
    TExtracted result;
    result.StoredSize = static_cast<std::int32_t>(size);
    if (result.StoredSize <= 0) {
        throw Exception(MsgBadStoredSize);
    }
    // The bytes read before the reader would step off the image; no allocation
    // follows the stored size beyond them.
    const auto wholeBytes = static_cast<std::uint64_t>(readable - 32) / 8;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(wholeBytes, size));
    result.Data.resize(count);
    // Pieces of the data are read on both cores: each starts its own walk at its first bit.
    const std::size_t pieces = (count + ParallelPieceBytes - 1) / ParallelPieceBytes;
    ForEachRowBand(static_cast<int>(pieces), 1, [&](int first, int last) {
        for (int piece = first; piece < last; ++piece) {
            const std::size_t begin = static_cast<std::size_t>(piece) * ParallelPieceBytes;
            const std::size_t end = std::min(count, begin + ParallelPieceBytes);
            const std::uint64_t bit = SizeFieldBits + 8 * std::uint64_t{begin};
            TCarrierWalk<const TBitmap> pieceWalk(bitmap, bit / N);
            TBitReader<N> pieceReader(pieceWalk, static_cast<int>(bit % N));
            for (std::size_t i = begin; i < end; ++i) {
                result.Data[i] = pieceReader.NextByte();
            }
        }
    });
    return result;
}

/// Runs the checks of a reveal in their order and reads as many of the stored
/// bytes as the image holds. A stored size beyond that is reported by the
/// caller after it has used the bytes.
TExtracted Extract(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit) {
        throw Exception(MsgRevealNot24Bit);
    }
    if (bitmap.Empty()) {
        throw Exception(MsgEndOfImage);
    }
    const int bits = ReadHeader(bitmap);
    if (!BitsPerChannelValid(bits)) {
        throw Exception(MsgBadBitsPerChannel);
    }
    // The reader steps past every bit it reads, the last one included, and that
    // step must stay inside the image: only P - 1 positions can be read.
    const std::int64_t readable = StegPositions(bitmap.Width(), bitmap.Height(), bits) - 1;
    if (readable < static_cast<std::int64_t>(SizeFieldBits)) {
        throw Exception(MsgEndOfImage);
    }
    TExtracted result;
    DispatchBits(bits, [&](auto n) { result = ReadPayload<n.value>(bitmap, readable); });
    return result;
}

[[noreturn]] void ThrowCannotRead(const fs::path& path) {
    // ReadFileBytes words the platform's message; let it find out why.
    static_cast<void>(ReadFileBytes(path));
    throw EFileError("Cannot open file \"" + PathText(path) + "\". Input/output error");
}

} // namespace

std::int64_t StegPositions(int width, int height, int BitsPerChannel) noexcept {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const std::int64_t pixels = std::int64_t{width} * std::int64_t{height};
    return 3 * std::int64_t{BitsPerChannel} * (pixels - 1);
}

bool StegFits(std::uint64_t size, int width, int height, int BitsPerChannel) noexcept {
    const std::int64_t positions = StegPositions(width, height, BitsPerChannel);
    // Sizes whose bit count overflows cannot fit any bitmap (its memory is at
    // most 1 GiB).
    if (size > MaxHiddenSize) {
        return false;
    }
    return static_cast<std::int64_t>(8 * size + SizeFieldBits + 1) <= positions;
}

int StegRowsTouched(int width, int height, int BitsPerChannel, std::uint64_t size) noexcept {
    if (width <= 0 || height <= 0 || !BitsPerChannelValid(BitsPerChannel)) {
        return 0;
    }
    if (size > MaxHiddenSize) {
        return height;
    }
    const auto bits = static_cast<std::uint64_t>(BitsPerChannel);
    const std::uint64_t carriers = (SizeFieldBits + 8 * size + bits - 1) / bits;
    // Carrier bytes follow the header pixel's three bytes, rows of 3 * width bytes each.
    const std::uint64_t lastRow = (carriers + 2) / (3 * static_cast<std::uint64_t>(width));
    return static_cast<int>(
        std::min<std::uint64_t>(lastRow + 1, static_cast<std::uint64_t>(height)));
}

BitCursor::BitCursor(TBitmap& bitmap, int BitsPerChannel)
    : fBitmap(bitmap)
    , fBits(BitsPerChannel) {
    if (bitmap.Width() == 1) {
        Row = 1;
        Column = 1;
    }
    if (!AtEnd()) {
        Pixel = bitmap.ScanLine(Row) + 3 * static_cast<std::ptrdiff_t>(Column - 1);
    }
}

void BitCursor::Advance() {
    if (BitIndex < fBits - 1) {
        ++BitIndex;
        return;
    }
    BitIndex = 0;
    if (Channel < 3) {
        ++Channel;
        return;
    }
    Channel = 1;
    if (Column == fBitmap.Width()) {
        ++Row;
        Column = 1;
        if (AtEnd()) {
            Pixel = nullptr;
            throw Exception(MsgEndOfImage);
        }
        Pixel = fBitmap.ScanLine(Row);
    } else {
        ++Column;
        Pixel += 3;
    }
}

void EmbedBytes(TBitmap& bitmap, std::span<const std::uint8_t> data, int BitsPerChannel) {
    if (!BitsPerChannelValid(BitsPerChannel)) {
        throw EInvalidOperation("BitsPerChannel must lie in 1..8");
    }
    if (data.empty() || data.size() > MaxHiddenSize) {
        throw EInvalidOperation("The hidden data must hold 1 to 2^31 - 1 bytes");
    }
    if (bitmap.PixelFormat() != pf24bit) {
        throw Exception(MsgCoverNot24Bit);
    }
    if (!StegFits(data.size(), bitmap.Width(), bitmap.Height(), BitsPerChannel)) {
        throw Exception(MsgImageTooSmall);
    }
    WriteHeader(bitmap, BitsPerChannel);
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::array<std::uint8_t, 4> head{
        static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
        static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
    const std::uint64_t totalBits = SizeFieldBits + 8 * std::uint64_t{data.size()};
    // Pieces of whole carrier bytes and whole stream bytes (a multiple of 8 * n bits each) are
    // written on both cores; no carrier byte is shared between two pieces.
    const std::uint64_t pieceBits =
        8 * ParallelPieceBytes * static_cast<std::uint64_t>(BitsPerChannel);
    const std::uint64_t pieces = (totalBits + pieceBits - 1) / pieceBits;
    DispatchBits(BitsPerChannel, [&](auto n) {
        ForEachRowBand(static_cast<int>(pieces), 1, [&](int first, int last) {
            for (int piece = first; piece < last; ++piece) {
                const std::uint64_t begin = static_cast<std::uint64_t>(piece) * pieceBits;
                const std::uint64_t end = std::min(totalBits, begin + pieceBits);
                TCarrierWalk<TBitmap> walk(bitmap, begin / n.value);
                TByteFeed feed(head, data, begin / 8);
                EmbedBits<n.value>(walk, feed, end - begin);
            }
        });
    });
}

void EmbedStream(TBitmap& bitmap, std::istream& source, int BitsPerChannel) {
    source.clear();
    source.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(source),
                                   std::istreambuf_iterator<char>()};
    if (source.bad()) {
        throw EFileError("Cannot read the source stream");
    }
    EmbedBytes(bitmap, data, BitsPerChannel);
}

std::vector<std::uint8_t> ExtractBytes(const TBitmap& bitmap) {
    TExtracted found = Extract(bitmap);
    if (found.Data.size() < static_cast<std::size_t>(found.StoredSize)) {
        throw Exception(MsgEndOfImage);
    }
    return std::move(found.Data);
}

void ExtractStream(const TBitmap& bitmap, std::ostream& output) {
    const TExtracted found = Extract(bitmap);
    output.write(reinterpret_cast<const char*>(found.Data.data()),
                 static_cast<std::streamsize>(found.Data.size()));
    if (found.Data.size() < static_cast<std::size_t>(found.StoredSize)) {
        throw Exception(MsgEndOfImage);
    }
}

void HideInBitmap(TBitmap& bitmap, std::span<const std::uint8_t> data, int BitsPerChannel) {
    if (bitmap.PixelFormat() != pf24bit) {
        throw Exception(MsgCoverNot24Bit);
    }
    if (data.empty()) {
        throw Exception(MsgSourceEmpty);
    }
    if (!StegFits(data.size(), bitmap.Width(), bitmap.Height(), BitsPerChannel)) {
        throw Exception(MsgImageTooSmall);
    }
    EmbedBytes(bitmap, data, BitsPerChannel);
}

TBitmap LoadBitmapFile(const fs::path& path) {
    // A regular file is read straight into the picture's memory; anything else (a pipe, a
    // device) is taken whole first, since it cannot be read at offsets.
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        return LoadBmpFile(path);
    }
    return ReadBmp(ReadFileBytes(path), PathText(path));
}

void HideFileInBitmap(const fs::path& source, const fs::path& cover, const fs::path& output,
                      int BitsPerChannel) {
    TBitmap bitmap = LoadBitmapFile(cover);
    if (bitmap.PixelFormat() != pf24bit) {
        throw Exception(MsgCoverNot24Bit);
    }
    std::error_code ec;
    std::ifstream in(source, std::ios::binary | std::ios::ate);
    if (!in || fs::is_directory(source, ec)) {
        ThrowCannotRead(source);
    }
    // Size checks come before reading, so a huge source is refused without being
    // loaded.
    const std::streamoff length = in.tellg();
    if (length < 0) {
        ThrowCannotRead(source);
    }
    if (length == 0) {
        throw Exception(MsgSourceEmpty);
    }
    const auto size = static_cast<std::uint64_t>(length);
    if (!StegFits(size, bitmap.Width(), bitmap.Height(), BitsPerChannel)) {
        throw Exception(MsgImageTooSmall);
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::uint64_t>(in.gcount()) != size) {
        ThrowCannotRead(source);
    }
    in.close();
    HideInBitmap(bitmap, data, BitsPerChannel);
    SaveBmpFile(bitmap, output);
}

void RevealFileFromBitmap(const fs::path& bitmapFile, const fs::path& output) {
    const TBitmap bitmap = LoadBitmapFile(bitmapFile);
    if (bitmap.PixelFormat() != pf24bit) {
        throw Exception(MsgRevealNot24Bit);
    }
    WriteFileAtomically(output, ExtractBytes(bitmap));
}

} // namespace qv
