// Windows: the toolkit paints the view (its back buffer is already a DIB section).
#include "platform/ViewPresenter.h"

namespace qv::platform {

std::unique_ptr<TViewPresenter> CreateViewPresenter() {
    return nullptr;
}

} // namespace qv::platform
