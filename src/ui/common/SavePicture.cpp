/*
 * Runs the save dialog with three picture filters and turns the 1-based filter index it returns
 * into the format to write.
 */
#include "ui/common/SavePicture.h"

#include "core/image/PictureFile.h"

#include <algorithm>

namespace qv {

namespace {

const char* const SaveFilter = "Joint Photographic Expert Group (*.jpg)|*.jpg|Portable Network "
                               "Graphics (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp";

} // namespace

std::optional<TSaveChoice> AskWhereToSave(IUiServices& services, QWidget* parent) {
    TFileDialogSpec request;
    request.Title = QStringLiteral(" Save Image ");
    request.Filter = QString::fromLatin1(SaveFilter);
    request.DefaultExtension = QStringLiteral("jpg");
    request.FileName = "screenshot";
    request.PromptOverwrite = true;
    return services.SaveFile(parent, request);
}

void SaveAsChosen(const TBitmap& picture, const TSaveChoice& choice) {
    // Same order as the pairs in SaveFilter; a new format needs its place in both.
    const TPictureFormat formats[] = {TPictureFormat::Jpeg, TPictureFormat::Png,
                                      TPictureFormat::Bmp};
    // An index outside 1 to 3 moves to the nearest end, so 0 gives JPEG.
    const int index = std::clamp(choice.FilterIndex, 1, 3) - 1;
    SavePictureFile(picture, choice.Path, formats[index]);
}

} // namespace qv
