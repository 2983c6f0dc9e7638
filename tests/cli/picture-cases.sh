#!/usr/bin/env bash
# PNG and JPEG must come out of quorvane-cli byte for byte alike on every system: the Windows
# build links libpng, libjpeg-turbo and zlib built from the same Debian sources as the Linux
# build. Prints one line per case, the SHA-256 of what the program wrote; with --expect FILE,
# fails unless the lines equal FILE.
#   tests/cli/picture-cases.sh [--expect FILE] PROGRAM_FOLDER CLI_NAME [RUNNER...]
# RUNNER (for example wine) is put before the program. The expected lines are what the Linux
# build prints. The program writes one kind of each format (PNG 8-bit RGB, JPEG quality 90,
# 4:2:0), so the written cases are those; the read cases also cover the kinds other programs
# write. The input files are made here, on the build machine, so both runs read the same bytes.
set -euo pipefail
export LC_ALL=C.UTF-8
expect=
if [[ "${1:-}" == "--expect" ]]; then
    expect=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    shift 2
fi
program_folder=$(cd "$1" && pwd)
cli_name=$2
shift 2
runner=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
cli() { (cd "$work" && "${runner[@]}" "$program_folder/$cli_name" "$@"); }
out="$work/cases.txt"
case_line() { printf '%s: %s\n' "$1" "$(sha256sum "$work/$2" | cut -d' ' -f1)" >>"$out"; }

# A 40 x 30 24-bit bitmap: gradients, a hard edge and noise-like texture, so the compressors'
# filters, quantisers and Huffman tables all have work to do.
python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
w, h = 40, 30
def pixel(x, y):
    b = (x * 6) & 255
    g = (y * 8) & 255
    r = 255 if (x // 10 + y // 10) % 2 else (x * y * 7) & 255
    return r, g, b
rows = []
for y in range(h - 1, -1, -1):  # bottom-up
    row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(w)))
    rows.append(row + b"\0" * (-len(row) % 4))
data = b"".join(rows)
with open(f"{work}/in.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0))
    f.write(data)

# PNGs of the kinds the reader expands: 8-bit grey, 4-bit palette, 16-bit RGBA interlaced.
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
def png(name, depth, colour, interlace, samples, extra=b""):
    # samples(x, y) gives the pixel's bytes; rows are unfiltered (filter type 0).
    passes = [(0, 0, 1, 1)] if not interlace else [
        (0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        for y in range(y0, h, dy):
            xs = range(x0, w, dx)
            if not xs:
                continue
            if depth < 8:
                values = [samples(x, y)[0] for x in xs]
                per = 8 // depth
                line = bytes(sum(v << (8 - depth * (i + 1)) for i, v in enumerate(values[k:k + per]))
                             for k in range(0, len(values), per))
            else:
                line = b"".join(samples(x, y) for x in xs)
            raw += b"\0" + line
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace)
    with open(f"{work}/{name}", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
png("grey.png", 8, 0, 0, lambda x, y: bytes(((x * 5 + y * 3) & 255,)))
palette = b"".join(bytes((i * 17, 255 - i * 17, (i * 40) & 255)) for i in range(16))
png("palette.png", 4, 3, 0, lambda x, y: ((x + y) % 16,), chunk(b"PLTE", palette))
png("rgba16.png", 16, 6, 1, lambda x, y: struct.pack(">HHHH", x * 1600, y * 2100, x * y * 50, 65535 - x * 1000))
PY
# JPEGs of the kinds other programs write: greyscale progressive and 4:4:4 colour.
cjpeg -grayscale -progressive -quality 75 "$work/in.bmp" >"$work/grey-progressive.jpg"
cjpeg -sample 1x1 -quality 95 "$work/in.bmp" >"$work/colour-444.jpg"

cli convert in.bmp out.png
case_line "bitmap to PNG" out.png
cli convert in.bmp out.jpg
case_line "bitmap to JPEG" out.jpg
cli convert out.png png.bmp
case_line "its PNG to bitmap" png.bmp
cli convert out.jpg jpeg.bmp
case_line "its JPEG to bitmap" jpeg.bmp
for input in grey.png palette.png rgba16.png grey-progressive.jpg colour-444.jpg; do
    cli convert "$input" "$input.bmp"
    case_line "$input to bitmap" "$input.bmp"
done
# Through a second format: the JPEG written from a PNG read.
cli convert rgba16.png rgba16.jpg
case_line "rgba16.png to JPEG" rgba16.jpg

cat "$out"
if [[ -n $expect ]] && ! diff -u "$expect" "$out"; then
    echo "picture cases differ from $expect" >&2
    exit 1
fi
