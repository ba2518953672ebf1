#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vx {

class BaseHttpClient;

// The progress of one attachment's upload, for the ring drawn over it while its message is
// being sent. It follows the HTTP client's upload of the listener id (the attachment's path);
// an upload that has not started yet is looked for every 250 ms until it starts. A file the
// message's metadata lists as uploaded is done at once.
class UploadProgressState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString listenerId READ listenerId WRITE setListenerId NOTIFY changed)
    Q_PROPERTY(bool isUploaded READ isUploaded WRITE setUploaded NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(bool isCompleted READ isCompleted NOTIFY changed)
public:
    static constexpr int kPollMs = 250;

    explicit UploadProgressState(QObject *parent = nullptr);
    ~UploadProgressState() override;

    // Null: the registry's.
    void setHttpClient(std::shared_ptr<BaseHttpClient> http);

    QString listenerId() const { return _listenerId; }
    void setListenerId(const QString &id);
    bool isUploaded() const { return _isUploaded; }
    void setUploaded(bool uploaded);
    int percent() const { return _percent; }
    bool isCompleted() const { return _isUploaded || _percent == 100; }
    bool isPolling() const { return _poll.isActive(); }

Q_SIGNALS:
    void changed();

private:
    BaseHttpClient *http();
    void subscribe();
    void onPercent(int percent);
    void cancel();

    std::shared_ptr<BaseHttpClient> _http;
    QString _listenerId;
    bool _isUploaded = false;
    int _percent = 0;
    QMetaObject::Connection _subscription;
    QTimer _poll;
};

} // namespace vx
