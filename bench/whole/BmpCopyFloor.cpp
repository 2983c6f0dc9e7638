// The floor of a whole-process picture command: the input mapped and written back in one write()
// to a temporary file renamed over the output, with nothing else. Reading into a buffer of our own
// would add a copy and the faults of fresh pages, and hide the same costs in the command measured.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bmp_copy_floor IN OUT\n", stderr);
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (in < 0 || ::fstat(in, &status) != 0 || status.st_size <= 0) {
        return 1;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
    if (bytes == MAP_FAILED) {
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".tmp";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::write(out, bytes, size) != static_cast<ssize_t>(size) || ::close(out) != 0 ||
        std::rename(temporary.c_str(), argv[2]) != 0) {
        return 1;
    }
    ::munmap(bytes, size);
    ::close(in);
    return 0;
}
