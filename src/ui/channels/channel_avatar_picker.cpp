#include "ui/channels/channel_avatar_picker.h"

#include "context/media_helpers.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "ui/image_editor/image_edit.h"

namespace vx {

ChannelAvatarPicker::ChannelAvatarPicker(QObject *parent)
    : QObject(parent)
{
}

void ChannelAvatarPicker::setCreator(ChannelCreatorConnector *creator)
{
    if (_creator == creator)
        return;
    _creator = creator;
    Q_EMIT creatorChanged();
}

void ChannelAvatarPicker::pick()
{
    [](QPointer<ChannelAvatarPicker> self) -> QCoro::Task<> {
        const std::optional<QString> file
            = co_await selectImageFromFile(optionalService<ImageChooser>());
        if (!file || !self)
            co_return;
        ImageEditorParams params;
        params.file = file;
        params.uploadHandler = [self](QByteArray image, std::optional<QString>) {
            if (self)
                self->take(image);
        };
        co_await showImageEditor(ImageEditorState::Kind::Avatar, std::move(params));
    }(this);
}

void ChannelAvatarPicker::take(const QByteArray &image)
{
    if (_creator)
        _creator->setAvatar(image);
    // The editor is the dialog on top of the window's navigator.
    if (const auto keys = optionalService<NavigatorKeys>(); keys && keys->root())
        keys->root()->pop();
}

} // namespace vx
