// The floor of a whole-process encode or decode: read a 24-bit bitmap file and write it again,
// the way quorvane-cli reads and writes pictures, and nothing else.
#include "core/image/PictureFile.h"
#include "platform/SystemServices.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: steg_bmp_floor IN.bmp OUT.bmp\n";
        return 2;
    }
    qv::platform::UseThisSystem(); // the writes quorvane-cli makes, synced as its are
    try {
        const qv::TBitmap bitmap = qv::LoadPictureFile(argv[1]);
        qv::SavePictureFile(bitmap, argv[2], qv::TPictureFormat::Bmp);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
