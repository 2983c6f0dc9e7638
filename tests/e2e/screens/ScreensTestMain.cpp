// The screens tests run on an X server with several monitors that the layout script starts;
// without one they are skipped, not failed.
#include "support/TestMain.h"

#include <cstdlib>

int main(int argc, char** argv) {
    return qv::e2e::RunTests(argc, argv,
                             std::getenv("QV_SCREEN_LAYOUT") != nullptr &&
                                 std::getenv("DISPLAY") != nullptr);
}
