// Compiled into every test program (an interface source of the test support): the core writes
// files and draws salts there through this system's services, as in the programs.
#include "platform/SystemServices.h"

namespace {

const bool kSystemInstalled = (qv::platform::UseThisSystem(), true);

} // namespace
