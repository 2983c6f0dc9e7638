// Effect scripts from arbitrary bytes: reading as a string list, classifying every line and
// running it on a small picture must end normally or with one of the core's errors.
#include "core/base/Exception.h"
#include "core/effects/EffectScript.h"
#include "core/effects/StringListText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = qv::DecodeStringList({data, size});
    qv::TBitmap picture(7, 5);
    for (std::size_t i = 0; i < picture.SizeInBytes(); ++i) {
        picture.Bits()[i] = static_cast<std::uint8_t>(i * 37u);
    }
    try {
        qv::RunScript(lines, picture, {});
    } catch (const qv::Exception&) {
        // Conversion and floating-point errors are the script's own outcomes.
    }
    return 0;
}
