#pragma once

#include "model/wire/messages.h"
#include "ui/connectors/media_viewer_params.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vx {

class Navigator;

// The navigator the media viewer opens on (the window's root one); the screens' factory sets it.
void setMediaViewerNavigator(Navigator *navigator);
// "/mediaViewer" with `params` on that navigator; nothing before one is set.
void pushMediaViewer(QVariantMap params);
// The same with the parameters themselves; `onClosed` runs, while `context` lives, once the
// viewer's route is gone again.
void pushMediaViewer(const MediaViewerParams &params, QObject *context = nullptr,
                     std::function<void()> onClosed = {});
// The viewer's gallery of a message's or post's media: its pictures and videos in their order,
// each named by its file name only (a peer's name is a display name), `initialId` shown first.
MediaViewerParams mediaViewerParams(const QList<MediaFile> &media, const QString &initialId);
// The viewer's one picture of an avatar: an IMAGE file of `id` named `name`, shown from `bytes`.
MediaViewerParams avatarViewerParams(const QString &id, const QString &name,
                                     const QByteArray &bytes, const QString &subFolder);

// The media part of a MEDIA, FILE or VOICE message as its bubble draws it, made from the
// message's metadata: the collage's rows in pixels, the files with the folder and name each is
// stored under, the voice note's player id and cached file. A peer's "name" is a display name
// only; only an own message's file is shown from its local path. A file of the message that
// arrives in the cache later tells `changed` again.
class MessageMediaContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString metadata READ metadata WRITE setMetadata NOTIFY changed)
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY changed)
    // The cache root; by default the context's.
    Q_PROPERTY(QString cacheDirectory READ cacheDirectory WRITE setCacheDirectory NOTIFY changed)
    // Where FILE messages are downloaded to.
    Q_PROPERTY(QString downloadsDirectory READ downloadsDirectory WRITE setDownloadsDirectory NOTIFY
                   changed)
    Q_PROPERTY(bool expired READ expired NOTIFY changed)
    Q_PROPERTY(int mediaCount READ mediaCount NOTIFY changed)
    // {fileId, name, ownPath} per file.
    Q_PROPERTY(QVariantList files READ files NOTIFY changed)
    // The voice note: its player id and cached file ("" when none).
    Q_PROPERTY(QString voiceId READ voiceId NOTIFY changed)
    Q_PROPERTY(QString voicePath READ voicePath NOTIFY changed)
    // The voice note's file is in place (it may arrive after the message).
    Q_PROPERTY(bool voiceReady READ voiceReady NOTIFY changed)
    // The names whose upload has finished, for a message being sent; null otherwise.
    Q_PROPERTY(QVariant uploaded READ uploaded NOTIFY changed)
public:
    explicit MessageMediaContent(QObject *parent = nullptr);

    QString metadata() const { return _metadataText; }
    void setMetadata(const QString &metadata);
    bool mine() const { return _mine; }
    void setMine(bool mine);
    QString cacheDirectory() const;
    void setCacheDirectory(const QString &directory);
    QString downloadsDirectory() const;
    void setDownloadsDirectory(const QString &directory);

    bool expired() const { return _expired; }
    int mediaCount() const { return int(_media.size()); }
    QVariantList files() const;
    QString voiceId() const;
    QString voicePath() const;
    bool voiceReady() const;
    QVariant uploaded() const { return _uploaded; }

    // The rows of the collage for a bubble of `availableWidth` in a window of `windowHeight`:
    // each {height, items: [{id, path, x, width, height, topLeft, topRight, bottomLeft,
    // bottomRight, placeholder, blurHash, video, duration, cacheName, ownPath, name}]}.
    // The path is the thumbnail's local path ("" when it is missing).
    Q_INVOKABLE QVariantList collageRows(double availableWidth, double windowHeight,
                                         double minimumWidth = 0) const;
    // A tap on a picture: the media viewer's route on the root navigator, with the initial
    // media id, the message's media files and no sub-folder.
    Q_INVOKABLE void openViewer(const QString &mediaId) const;
    // The collage's width for that space.
    Q_INVOKABLE double collageWidth(double availableWidth, double minimumWidth = 0) const;

Q_SIGNALS:
    void changed();

private:
    // A file of this message arrived in the cache: what it shows is read again.
    void onCached(const QString &path);

    QString _metadataText;
    QList<MediaFile> _media;
    bool _mine = false;
    bool _expired = false;
    QVariant _uploaded;
    QString _cacheDirectory;
    QString _downloadsDirectory;
};

} // namespace vx
