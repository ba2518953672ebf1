#pragma once

#include "context/download_manager.h"
#include "model/app_enums.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

// Where the files of a reply frame's FILE message are downloaded to: a folder of their own in
// the cache, never the cache's root, where the media caches live.
QString replyFrameDownloadsDirectory(const QString &cachePath);

// The state of a file of a message that can be downloaded, opened or cancelled: it finds out
// whether the file is downloading (joining its progress), in place or absent, keeps the status
// and the percent current through the DownloadManager, and maps a tap to the action of the
// status: undefined, canceled and failed download, running cancels, complete opens, downloaded
// does nothing. A failed download keeps the manager's reason, so the view shows the failure and
// a retry instead of spinning. The subclasses name the file.
class AbstractDownloadingFileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base")
    Q_PROPERTY(int status READ statusValue NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(bool expired READ expired WRITE setExpired NOTIFY changed)
    // The file in place; "" until it is.
    Q_PROPERTY(QString localPath READ localPath NOTIFY changed)
public:
    // Hands a file to the system's program (by default the desktop's). Only harmless files
    // (system/harmless_files.h) reach it; the others are offered as "Save as".
    using Opener = std::function<void(const QString &path)>;

    explicit AbstractDownloadingFileState(QObject *parent = nullptr);
    ~AbstractDownloadingFileState() override;

    DownloadStatus status() const { return _status; }
    int statusValue() const { return int(_status); }
    int progress() const { return _progress; }
    QString failure() const { return _failure; }
    // A file the service no longer holds: nothing to download, a tap does nothing.
    bool expired() const { return _expired; }
    void setExpired(bool expired);
    QString localPath() const;

    // Null: the registry's, once it is ready.
    void setDownloadManager(std::shared_ptr<DownloadManager> manager);
    void setOpener(Opener opener) { _opener = std::move(opener); }

    // The action of the current status.
    Q_INVOKABLE void tap();
    // Looks again whether a complete file is still in place (undefined when it is gone).
    Q_INVOKABLE void build();

    // The server's file id.
    virtual QString fileId() const = 0;
    // The name the file has in downloadsDirectoryPath(), or the absolute path of a file this
    // device sent.
    virtual QString fileName() const = 0;
    virtual QString downloadsDirectoryPath() const = 0;

Q_SIGNALS:
    void changed();
    // A complete file that may not be opened: the "Save as..." dialog is offered instead.
    void saveAsOffered(const QString &path);

protected:
    // The name the download writes; by default fileName().
    virtual QString downloadTargetName() { return fileName(); }

    // Set-up and every change of the file: running (joining the download), complete or
    // undefined.
    void retrieveStatus();

private:
    DownloadManager *manager();
    void startDownload();
    void queueDownload();
    void onProgress(DownloadStatus status, int percent, const QString &reason);
    void unsubscribe();

    DownloadStatus _status = DownloadStatus::undefined;
    int _progress = 0;
    QString _failure;
    bool _expired = false;
    // Started while the manager still held the id of a cancelled transfer.
    bool _waiting = false;
    std::shared_ptr<DownloadManager> _manager;
    Opener _opener;
    // The id and the callback subscribed, to leave the download again.
    QString _subscribedId;
    DownloadCallback _callback;
    // Callbacks that reach a state that has gone are dropped.
    std::shared_ptr<AbstractDownloadingFileState *> _self;
};

// The file of a FILE message (or of a reply frame's FILE message). A peer's name is a display
// name only: the file is stored under receivedFileName of it in the directory, de-duplicated
// against the files already there when its download starts.
class DownloadingFile : public vx::AbstractDownloadingFileState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fileId READ fileId WRITE setFileId NOTIFY fileChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fileChanged)
    Q_PROPERTY(QString directory READ downloadsDirectoryPath WRITE setDirectory NOTIFY fileChanged)
    // The absolute path this device sent the file from; "" for a received file.
    Q_PROPERTY(QString ownPath READ ownPath WRITE setOwnPath NOTIFY fileChanged)
public:
    explicit DownloadingFile(QObject *parent = nullptr);

    QString fileId() const override { return _fileId; }
    QString fileName() const override;
    QString downloadsDirectoryPath() const override { return _directory; }
    QString name() const { return _name; }
    QString ownPath() const { return _ownPath; }

    void setFileId(const QString &id);
    void setName(const QString &name);
    void setDirectory(const QString &directory);
    void setOwnPath(const QString &path);

Q_SIGNALS:
    void fileChanged();

protected:
    QString downloadTargetName() override;

private:
    void update();

    QString _fileId;
    QString _name;
    QString _directory;
    QString _ownPath;
};

// The video of a collage: its file goes to the directory "video" of the cache under the media
// file's cache name, or is the local file this device sent.
class DownloadingMediaFile : public vx::AbstractDownloadingFileState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fileId READ fileId WRITE setFileId NOTIFY fileChanged)
    Q_PROPERTY(QString cacheName READ cacheName WRITE setCacheName NOTIFY fileChanged)
    Q_PROPERTY(
        QString cacheDirectory READ cacheDirectory WRITE setCacheDirectory NOTIFY fileChanged)
    Q_PROPERTY(QString ownPath READ ownPath WRITE setOwnPath NOTIFY fileChanged)
public:
    explicit DownloadingMediaFile(QObject *parent = nullptr);

    QString fileId() const override { return _fileId; }
    QString fileName() const override;
    QString downloadsDirectoryPath() const override;
    QString cacheName() const { return _cacheName; }
    QString cacheDirectory() const { return _cacheDirectory; }
    QString ownPath() const { return _ownPath; }

    void setFileId(const QString &id);
    void setCacheName(const QString &name);
    void setCacheDirectory(const QString &directory);
    void setOwnPath(const QString &path);

Q_SIGNALS:
    void fileChanged();

private:
    void update();

    QString _fileId;
    QString _cacheName;
    QString _cacheDirectory;
    QString _ownPath;
};

} // namespace vx
