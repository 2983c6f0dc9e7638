// The floor of a whole-process picture command: read a file into memory and write it to a
// temporary file renamed over the output, with the C library alone and nothing else.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bmp_copy_floor IN OUT\n", stderr);
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr || std::fseek(in, 0, SEEK_END) != 0) {
        return 1;
    }
    const long size = std::ftell(in);
    std::rewind(in);
    auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size)));
    if (bytes == nullptr || std::fread(bytes, 1, static_cast<std::size_t>(size), in) !=
                                static_cast<std::size_t>(size)) {
        return 1;
    }
    std::fclose(in);
    const std::string temporary = std::string(argv[2]) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr ||
        std::fwrite(bytes, 1, static_cast<std::size_t>(size), out) !=
            static_cast<std::size_t>(size) ||
        std::fclose(out) != 0 || std::rename(temporary.c_str(), argv[2]) != 0) {
        return 1;
    }
    std::free(bytes);
    return 0;
}
