// The floor of a whole-process encode or decode: read a 24-bit bitmap file and write it again,
// the way quorvane-cli reads and writes pictures, and nothing else.
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: steg_bmp_floor IN.bmp OUT.bmp\n";
        return 2;
    }
    try {
        const qv::TBitmap bitmap = qv::ReadBmp(qv::ReadFileBytes(argv[1]), argv[1]);
        qv::WriteFileAtomically(argv[2], qv::WriteBmp(bitmap));
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
