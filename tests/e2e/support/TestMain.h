// The main function of the end-to-end test programs.
#pragma once

namespace qv::e2e {

/// Runs the tests in a QApplication on the X server when `onXServer`; otherwise on Qt's offscreen
/// platform with QV_E2E_NO_DISPLAY set, so the tests skip themselves and listing them (test
/// discovery) still works.
int RunTests(int argc, char** argv, bool onXServer);

} // namespace qv::e2e
