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
    // The creator, not this picker: the dialog's view is loaded anew while the editor is open
    // over it, and its picker with it.
    [](QPointer<ChannelCreatorConnector> creator) -> QCoro::Task<> {
        const std::optional<QString> file
            = co_await selectImageFromFile(optionalService<ImageChooser>());
        if (!file || !creator)
            co_return;
        ImageEditorParams params;
        params.file = file;
        params.uploadHandler = [creator](QByteArray image, std::optional<QString>) {
            handOver(creator, image);
        };
        co_await showImageEditor(ImageEditorState::Kind::Avatar, std::move(params));
    }(_creator);
}

void ChannelAvatarPicker::take(const QByteArray &image)
{
    handOver(_creator, image);
}

void ChannelAvatarPicker::handOver(const QPointer<ChannelCreatorConnector> &creator,
                                   const QByteArray &image)
{
    if (creator)
        creator->setAvatar(image);
    // The editor is the dialog on top of the window's navigator.
    if (const auto keys = optionalService<NavigatorKeys>(); keys && keys->root())
        keys->root()->pop();
}

} // namespace vx
