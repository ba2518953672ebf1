/*
 * Turns the HTTP client's upload callbacks into a percent that QML can bind to. subscribe() either
 * attaches to a running upload or leaves the timer calling it again until one appears. onPercent()
 * stores each value, and cancel() drops both the subscription and the timer. A new client or id
 * cancels first and then subscribes afresh.
 */
#include "ui/connectors/upload_progress_state.h"

#include "http/base/base_http_client.h"
#include "modules/service_registry.h"

namespace vx {

UploadProgressState::UploadProgressState(QObject *parent)
    : QObject(parent)
{
    _poll.setInterval(kPollMs);
    connect(&_poll, &QTimer::timeout, this, [this] { subscribe(); });
}

UploadProgressState::~UploadProgressState()
{
    // The progress callback captures this, so it must be disconnected before the object goes.
    cancel();
}

void UploadProgressState::setHttpClient(std::shared_ptr<BaseHttpClient> http)
{
    cancel();
    _http = std::move(http);
    subscribe();
}

BaseHttpClient *UploadProgressState::http()
{
    if (!_http && ServiceRegistry::instance().isReady<BaseHttpClient>())
        _http = ServiceRegistry::instance().get<BaseHttpClient>();
    return _http.get();
}

void UploadProgressState::setListenerId(const QString &id)
{
    if (_listenerId == id)
        return;
    cancel();
    _listenerId = id;
    // isCompleted() reads the percent, so a 100 left from the former id would make subscribe()
    // return without following the new one.
    _percent = 0;
    Q_EMIT changed();
    subscribe();
}

void UploadProgressState::setUploaded(bool uploaded)
{
    if (_isUploaded == uploaded)
        return;
    _isUploaded = uploaded;
    if (uploaded)
        cancel();
    Q_EMIT changed();
}

void UploadProgressState::subscribe()
{
    if (isCompleted() || _listenerId.isEmpty())
        return;
    BaseHttpClient *client = http();
    if (client && client->isUploading(_listenerId)) {
        _poll.stop();
        if (!_subscription) {
            _subscription = client->subscribeToUploadingProgress(
                _listenerId, [this](int percent) { onPercent(percent); });
        }
        return;
    }
    if (!_poll.isActive())
        _poll.start();
}

void UploadProgressState::onPercent(int percent)
{
    if (isCompleted()) {
        cancel();
        return;
    }
    _percent = percent;
    if (_percent >= 100)
        cancel();
    Q_EMIT changed();
}

void UploadProgressState::cancel()
{
    QObject::disconnect(_subscription);
    _subscription = {};
    _poll.stop();
}

} // namespace vx
