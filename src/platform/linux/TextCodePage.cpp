// Linux desktops and their editors use UTF-8 for text files; no locale is consulted.
#include "platform/TextCodePage.h"

namespace qv::platform {

TTextCodePage SystemTextCodePage() {
    return TTextCodePage::Utf8;
}

} // namespace qv::platform
