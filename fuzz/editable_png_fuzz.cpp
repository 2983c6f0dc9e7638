// Reads arbitrary bytes as an editable PNG: the picture as Load reads it, then the editor's
// chunks. A damaged file must give a picture or an error and, for the chunks, nothing and a note;
// what is accepted must survive being written and read again.
#include "core/base/Exception.h"
#include "core/editor/EditableFile.h"
#include "core/image/PngFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int width = 1;
    int height = 1;
    try {
        const qv::TBitmap picture = qv::ReadPng({data, size}, "fuzz");
        width = picture.Width();
        height = picture.Height();
    } catch (const qv::Exception&) {
        // The chunks are read even when the picture is not, with a guessed size.
    }
    std::string note;
    const auto content = qv::ReadEditableChunks({data, size}, width, height, note);
    if (content && !note.empty()) {
        std::abort(); // content comes without a note
    }
    if (content) {
        std::string again;
        const auto text = qv::ObjectsText(content->Objects);
        const auto parsed = qv::ParseObjects(text, again);
        if (!parsed || *parsed != content->Objects) {
            std::abort();
        }
    }
    return 0;
}
