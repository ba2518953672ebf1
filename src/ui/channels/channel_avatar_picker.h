#pragma once

#include "ui/connectors/channel_connectors.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The "Gallery" entry of the channel creator's avatar: one picture from the file chooser, cropped
// in the avatar editor; the editor's result becomes the creator's avatar and the editor closes.
class ChannelAvatarPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        vx::ChannelCreatorConnector *creator READ creator WRITE setCreator NOTIFY creatorChanged)
public:
    explicit ChannelAvatarPicker(QObject *parent = nullptr);

    ChannelCreatorConnector *creator() const { return _creator; }
    void setCreator(ChannelCreatorConnector *creator);

    // The chooser of the service registry, then the editor; nothing when no file is chosen.
    Q_INVOKABLE void pick();
    // The editor's result: the creator's avatar; the editor's dialog closes.
    void take(const QByteArray &image);

Q_SIGNALS:
    void creatorChanged();

private:
    static void handOver(const QPointer<ChannelCreatorConnector> &creator, const QByteArray &image);

    QPointer<ChannelCreatorConnector> _creator;
};

} // namespace vx
