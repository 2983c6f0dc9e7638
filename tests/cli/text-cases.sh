#!/usr/bin/env bash
# Text that must reach quorvane-cli byte for byte on every system: keys with Cyrillic and accented
# letters on the command line, a key with CR LF and a Ctrl-Z byte from standard input and from a
# file, a file named in Cyrillic, and the program started from a folder with a non-ASCII name.
# Prints one line per case; with --expect FILE, fails unless the lines equal FILE.
#   tests/cli/text-cases.sh [--expect FILE] PROGRAM_FOLDER CLI_NAME [RUNNER...]
# RUNNER (for example wine) is put before the program. The expected lines are what the Linux
# build prints: a Windows build that read arguments in the ANSI code page or standard input in
# text mode prints other private keys or fails.
set -euo pipefail
export LC_ALL=C.UTF-8
expect=
if [[ "${1:-}" == "--expect" ]]; then
    expect=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    shift 2
fi
program_folder=$1
cli_name=$2
shift 2
runner=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-text.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program runs from a copy in a folder whose name is not ASCII.
folder="$work/Программа café"
mkdir -p "$folder"
cp "$program_folder/$cli_name" "$folder/"
cli() { (cd "$work" && "${runner[@]}" "$folder/$cli_name" "$@"); }
out="$work/cases.txt"
case_line() { printf '%s: %s\n' "$1" "$(tr -d '\r' <<<"$2")" >>"$out"; }

case_line "key Ключ-ключ" "$(cli private-key "Ключ-ключ")"
case_line "key café au lait" "$(cli private-key "café au lait")"
# Two lines, a Ctrl-Z inside, and the editor's final line break (which is dropped).
printf 'line one\r\nline \x1a two\r\n' >"$work/key.txt"
case_line "key from standard input" "$(cli private-key --key-file - <"$work/key.txt")"
case_line "key from a file" "$(cli private-key --key-file key.txt)"

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
# A 32 x 32 24-bit bitmap with a gradient in every channel.
{
    printf 'BM'; le32 $((54 + 32 * 32 * 3)); le32 0; le32 54
    le32 40; le32 32; le32 32; printf '\x01\x00\x18\x00'; le32 0; le32 $((32 * 32 * 3))
    le32 2835; le32 2835; le32 0; le32 0
    for ((y = 0; y < 32; y++)); do
        row=
        for ((x = 0; x < 32; x++)); do
            row+=$(printf '\\x%02x\\x%02x\\x%02x' $((x * 8)) $((y * 8)) $(((x * y) & 255)))
        done
        printf "$row"
    done
} >"$work/in.bmp"
# Written under the Cyrillic name and read back from it: the same bytes as under a plain name.
cli convert in.bmp plain.bmp
cli convert in.bmp "Ключ.bmp"
cli convert "Ключ.bmp" back.bmp
if cmp -s "$work/plain.bmp" "$work/Ключ.bmp" && cmp -s "$work/plain.bmp" "$work/back.bmp"; then
    case_line "file Ключ.bmp" "read and written"
else
    case_line "file Ключ.bmp" "differs"
fi
printf 'Секрет: café\n' >"$work/Секрет.txt"
cli encode --public-key "Ключ-ключ" "Секрет.txt" "Ключ.bmp" "Ключ-stego.bmp"
private=$(cli private-key "Ключ-ключ" | tr -d '\r')
cli decode --private-key "$private" "Ключ-stego.bmp" "Открыто.txt"
if cmp -s "$work/Секрет.txt" "$work/Открыто.txt"; then
    case_line "hidden in Ключ.bmp" "revealed unchanged"
else
    case_line "hidden in Ключ.bmp" "differs"
fi

cat "$out"
if [[ -n $expect ]] && ! diff -u "$expect" "$out"; then
    echo "text cases differ from $expect" >&2
    exit 1
fi
