// The ANSI code page that the system's 8-bit text interfaces and Notepad's "ANSI" use.
#include "platform/TextCodePage.h"

#include <windows.h>

namespace qv::platform {

TTextCodePage SystemTextCodePage() {
    return GetACP() == CP_UTF8 ? TTextCodePage::Utf8 : TTextCodePage::Windows1252;
}

} // namespace qv::platform
