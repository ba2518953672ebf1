/*
 * Runs one pick as a chain of awaited steps: look up the chooser, wait for a file, then wait for
 * the editor, whose upload handler delivers the result. If there is no chooser or no file, the
 * chain ends silently and the callback is not called. Both entry points start the chain without
 * waiting for it, and differ in the editor kind and crop ratio they pass.
 */
#include "ui/profile/profile_image_picker.h"

#include "context/media_helpers.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "ui/image_editor/image_edit.h"

namespace vx {

namespace {

QCoro::Task<> pickAndEdit(ImageEditorState::Kind kind, std::optional<double> ratio,
                          std::function<void(QByteArray)> onPicked)
{
    const std::shared_ptr<ImageChooser> chooser = optionalService<ImageChooser>();
    if (!chooser)
        co_return;
    const std::optional<QString> file = co_await selectImageFromFile(chooser);
    if (!file)
        co_return;
    ImageEditorParams params;
    params.file = file;
    params.cropAspectRatio = ratio;
    // The handler holds its own copy of the callback, so it does not depend on this coroutine's
    // frame.
    params.uploadHandler = [onPicked](QByteArray image, std::optional<QString>) {
        onPicked(std::move(image));
        // The editor never closes itself.
        if (const auto keys = optionalService<NavigatorKeys>(); keys && keys->root())
            keys->root()->pop();
    };
    co_await showImageEditor(kind, std::move(params));
}

} // namespace

void EditorImagePicker::pickAvatar(std::function<void(QByteArray)> onPicked)
{
    pickAndEdit(ImageEditorState::Kind::Avatar, std::nullopt, std::move(onPicked));
}

void EditorImagePicker::pickBackground(double ratio, std::function<void(QByteArray)> onPicked)
{
    pickAndEdit(ImageEditorState::Kind::Photo, ratio, std::move(onPicked));
}

} // namespace vx
