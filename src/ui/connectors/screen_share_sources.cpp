/*
 * Feeds the dialog that picks a screen or window to share and hands its outcome to the caller
 * once. chooseScreenSource creates the model and waits for the dialog; meanwhile load replaces the
 * list for the current type, and capturer events add, drop or redraw single sources. Views hear of
 * changes through redraw, whose one signal covers the type, the list and the selection. Share,
 * cancel and destruction meet in close, which stops the listening before it reports the result.
 */
#include "ui/connectors/screen_share_sources.h"

#include "modules/service_registry.h"
#include "system/logger_factory.h"
#include "ui/dialogs/dialog_service.h"
#include "utils/clock.h"

#include <QPointer>

namespace vx {

ScreenSelectDialogModel::ScreenSelectDialogModel(std::shared_ptr<DesktopCapturer> capturer,
                                                 OnResult onResult, QObject *parent)
    : QObject(parent)
    , _capturer(std::move(capturer))
    , _onResult(std::move(onResult))
{
    // Without a capturer nothing is listened to or loaded, yet share and cancel still close the
    // model and report.
    if (!_capturer)
        return;
    _added = _capturer->sourceAdded().listen([this](CaptureSourcePtr source) {
        if (source && source->type() == _type) {
            put(source);
            redraw();
        }
    });
    _removed = _capturer->sourceRemoved().listen([this](CaptureSourcePtr source) {
        if (!source)
            return;
        _sources.remove(source->id());
        _order.removeIf([&source](const CaptureSourcePtr &s) { return s->id() == source->id(); });
        redraw();
    });
    _thumbnails = _capturer->thumbnailChanged().listen([this](CaptureSourcePtr) { redraw(); });
    Clock::instance().singleShot(kFirstLoad, this, [this] { load(); });
}

ScreenSelectDialogModel::~ScreenSelectDialogModel()
{
    if (_open)
        close(nullptr);
}

bool ScreenSelectDialogModel::refreshing() const
{
    return _refresh && _refresh->isActive();
}

void ScreenSelectDialogModel::put(const CaptureSourcePtr &source)
{
    // A source announced again under a listed id replaces the old object and moves to the end. The
    // old object's listeners are cancelled too, otherwise it would keep causing redraws.
    if (_sources.contains(source->id())) {
        _order.removeIf([&source](const CaptureSourcePtr &s) { return s->id() == source->id(); });
        _sourceListeners.removeIf([&source](const SourceListeners &l) {
            if (l.source->id() != source->id())
                return false;
            l.source->thumbnailChanged().cancel(l.thumbnail);
            l.source->nameChanged().cancel(l.name);
            return true;
        });
    }
    _sources.insert(source->id(), source);
    _order << source;
    // Each thumbnail or name change of a shown source redraws its cell.
    _sourceListeners << SourceListeners { source,
                                          source->thumbnailChanged().listen([this] { redraw(); }),
                                          source->nameChanged().listen([this] { redraw(); }) };
}

void ScreenSelectDialogModel::dropSourceListeners()
{
    for (const SourceListeners &l : std::as_const(_sourceListeners)) {
        l.source->thumbnailChanged().cancel(l.thumbnail);
        l.source->nameChanged().cancel(l.name);
    }
    _sourceListeners.clear();
}

void ScreenSelectDialogModel::redraw()
{
    if (_open)
        Q_EMIT changed();
}

QCoro::Task<> ScreenSelectDialogModel::load()
{
    if (!_capturer || !_open)
        co_return;
    // A later load outdates this one: if load 1 is still waiting when load 2 starts, _loads is 2
    // and the result of load 1 is dropped.
    const int number = ++_loads;
    const CaptureSourceType type = _type;
    // The wait can outlast the model, so this guard tells afterwards whether members may be
    // touched; the local shared pointer keeps the capturer alive meanwhile.
    QPointer<ScreenSelectDialogModel> self = this;
    std::shared_ptr<DesktopCapturer> capturer = _capturer;
    QList<CaptureSourcePtr> listed;
    try {
        listed = co_await capturer->getSources(type);
    } catch (const std::exception &error) {
        if (ServiceRegistry::instance().isReady<LoggerFactory>())
            ServiceRegistry::instance()
                .get<LoggerFactory>()
                ->getLogger(Module::CALLS)
                ->e(QStringLiteral("Error due to getting sources for screen sharing"),
                    LogError(std::current_exception()), {});
        // A failed load leaves the shown list, its listeners and any running refresh timer as they
        // were.
        co_return;
    }
    if (!self || !self->_open || number != self->_loads)
        co_return;
    if (!_refresh) {
        _refresh = Clock::instance().createTimer(false);
        connect(_refresh.get(), &Timer::timeout, this, [this] {
            if (_capturer)
                _capturer->updateSources(_type);
        });
    }
    // Restarting here counts the 3 seconds from this list, not from an earlier tab's.
    _refresh->stop();
    _refresh->start(kRefresh);
    // Listeners must be cancelled separately: put looks for repeated ids in _sources, so once that
    // is empty it would leave the old ones in place.
    dropSourceListeners();
    _sources.clear();
    _order.clear();
    for (const CaptureSourcePtr &source : listed)
        if (source)
            put(source);
    redraw();
}

QVariantList ScreenSelectDialogModel::sourcesList() const
{
    QVariantList out;
    for (const CaptureSourcePtr &source : _order) {
        const QByteArray png = source->thumbnail();
        out << QVariantMap { { QStringLiteral("id"), source->id() },
                             { QStringLiteral("name"), source->name() },
                             { QStringLiteral("thumbnail"),
                               png.isEmpty() ? QString()
                                             : QStringLiteral("data:image/png;base64,")
                                       + QString::fromLatin1(png.toBase64()) } };
    }
    return out;
}

void ScreenSelectDialogModel::selectTab(int tab)
{
    const CaptureSourceType type = tab == 0 ? CaptureSourceType::screen : CaptureSourceType::window;
    // Until the delay ends the type stays as it was, so sources added meanwhile are still matched
    // against the old tab.
    Clock::instance().singleShot(kTabDelay, this, [this, type] {
        _type = type;
        load();
    });
}

void ScreenSelectDialogModel::select(const QString &id)
{
    // An id that is not held is ignored and the earlier selection stays.
    if (const CaptureSourcePtr source = _sources.value(id)) {
        _selected = source;
        redraw();
    }
}

void ScreenSelectDialogModel::share()
{
    close(_selected);
}

void ScreenSelectDialogModel::cancel()
{
    close(nullptr);
}

void ScreenSelectDialogModel::close(CaptureSourcePtr result)
{
    if (!_open)
        return;
    // Cleared before the callback runs, so a cancel or share made from it returns at once and the
    // result is reported a single time.
    _open = false;
    if (_refresh)
        _refresh->stop();
    if (_capturer) {
        _capturer->sourceAdded().cancel(_added);
        _capturer->sourceRemoved().cancel(_removed);
        _capturer->thumbnailChanged().cancel(_thumbnails);
    }
    dropSourceListeners();
    OnResult onResult = std::move(_onResult);
    _onResult = {};
    if (onResult)
        onResult(std::move(result));
    Q_EMIT closed();
}

QCoro::Task<QString> chooseScreenSource(std::shared_ptr<DesktopCapturer> capturer)
{
    if (!DialogService::instance())
        co_return {};
    // Shared with the callback, so the string lives as long as either the coroutine or the model
    // needs it.
    auto chosen = std::make_shared<QString>();
    auto *model = new ScreenSelectDialogModel(std::move(capturer), [chosen](CaptureSourcePtr s) {
        if (s)
            *chosen = s->id();
    });
    QPointer<ScreenSelectDialogModel> alive = model;
    DialogRequest request;
    request.source = QUrl(QStringLiteral("qrc:/Vantrelux/Calls/ScreenSelectDialog.qml"));
    request.properties = { { QStringLiteral("model"), QVariant::fromValue<QObject *>(model) } };
    request.width = 640;
    co_await DialogService::instance()->showVxDialog(std::move(request));
    // A tap beside the dialog closes it as Cancel does.
    if (alive) {
        // After a share the model is already closed, so this does nothing and the chosen id
        // stands.
        alive->cancel();
        alive->deleteLater();
    }
    co_return *chosen;
}

} // namespace vx
