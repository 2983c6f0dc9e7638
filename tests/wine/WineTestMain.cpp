// The wine tests need an X server; without one they are skipped, not failed.
#include "support/TestMain.h"

#include <cstdlib>

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    return qv::e2e::RunTests(argc, argv, display != nullptr && *display != '\0');
}
