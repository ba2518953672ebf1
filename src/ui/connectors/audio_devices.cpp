/*
 * Shows a dialog for choosing the microphone and the speaker, and reports each choice together
 * with the device it replaces. showAudioDevicesDialog() reads the stored choices and the present
 * devices into an AudioDevicesModel, which keeps one AudioDeviceRow for each direction. A row
 * decides which device to show and calls back when another is chosen; the caller's callbacks
 * receive the result as a primary and a secondary device.
 */
#include "ui/connectors/audio_devices.h"

#include "l10n/text_lookup.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/services.h"
#include "ui/dialogs/dialog_service.h"

#include "system/logger_factory.h"
#include <QPointer>

namespace vx {

namespace {

// The result points into the given list and is valid only as long as that list is unchanged. No id
// gives null, like an unknown one.
const MediaDeviceInfo *byId(const QList<MediaDeviceInfo> &devices, const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    for (const MediaDeviceInfo &device : devices)
        if (device.deviceId == *id)
            return &device;
    return nullptr;
}

void callsLog(const QString &line)
{
    // The logger may not be registered yet, and then the line is dropped.
    if (ServiceRegistry::instance().isReady<LoggerFactory>())
        ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::CALLS)->i(line);
}

} // namespace

AudioDeviceRow::AudioDeviceRow(MediaDeviceKind kind, const QList<MediaDeviceInfo> &devices,
                               std::optional<QString> primary, std::optional<QString> secondary,
                               OnSelect onSelect)
    : _kind(kind)
    , _onSelect(std::move(onSelect))
{
    // Only devices of this row's kind are kept, so the indexes given to choose() count in _choices
    // and not in the full list.
    for (const MediaDeviceInfo &device : devices)
        if (device.kind == kind)
            _choices << device;
    _current = std::move(primary);
    // With "A" as primary and "B" as secondary, B is shown when A is unplugged. When both are
    // missing, _current keeps A: no name is found for it, but it is still passed on as the
    // previous device at the next choice.
    if (_current && !byId(_choices, _current)) {
        const bool fallback = byId(_choices, secondary) != nullptr;
        callsLog(QStringLiteral("The chosen %1 is gone; %2")
                     .arg(enumText(kind),
                          fallback ? QStringLiteral("its fallback is shown")
                                   : QStringLiteral("calls take the default one")));
        if (fallback)
            _current = secondary;
    }
}

std::optional<QString> AudioDeviceRow::shownName() const
{
    if (const MediaDeviceInfo *device = byId(_choices, _current))
        return device->label;
    return std::nullopt;
}

void AudioDeviceRow::choose(int index)
{
    if (index < 0 || index >= _choices.size())
        return;
    const QString id = _choices[index].deviceId;
    // Going from A to B reports B with A as the previous one; choosing the current device again
    // reports none. _current changes only after the callback.
    std::optional<QString> previous;
    if (_current != id)
        previous = _current;
    if (_onSelect)
        _onSelect(id, previous);
    _current = id;
}

AudioDevicesModel::AudioDevicesModel(const QList<MediaDeviceInfo> &devices, const Stored &stored,
                                     AudioDeviceRow::OnSelect onOutput,
                                     AudioDeviceRow::OnSelect onInput, QObject *parent)
    : QObject(parent)
    , _input(MediaDeviceKind::audioinput, devices, stored.inputPrimary, stored.inputSecondary,
             std::move(onInput))
    , _output(MediaDeviceKind::audiooutput, devices, stored.outputPrimary, stored.outputSecondary,
              std::move(onOutput))
{
}

QString AudioDevicesModel::nameOf(const AudioDeviceRow &row)
{
    // A row without a present device shows the text that asks for a selection.
    return row.shownName().value_or(l10n::text(l10n::Key::selectButton));
}

QStringList AudioDevicesModel::labelsOf(const AudioDeviceRow &row)
{
    QStringList labels;
    // The labels keep the order of the choices, so a position in this list can be passed straight
    // to chooseInput() or chooseOutput().
    for (const MediaDeviceInfo &device : row.choices())
        labels << device.label;
    return labels;
}

void AudioDevicesModel::chooseInput(int index)
{
    _input.choose(index);
    Q_EMIT changed();
}

void AudioDevicesModel::chooseOutput(int index)
{
    _output.choose(index);
    Q_EMIT changed();
}

namespace {

QCoro::Task<> showDevices(AudioDevicesModel *model)
{
    // The model has no parent here, so this coroutine releases it after the dialog. The guarded
    // pointer covers a model that was destroyed in the meantime.
    QPointer<AudioDevicesModel> alive = model;
    DialogRequest request;
    request.source = QUrl(QStringLiteral("qrc:/Vantrelux/Calls/AudioDevices.qml"));
    request.properties = { { QStringLiteral("model"), QVariant::fromValue<QObject *>(model) } };
    request.width = 420;
    co_await DialogService::instance()->showVxDialog(std::move(request));
    if (alive)
        alive->deleteLater();
}

std::optional<QString> stored(const QString &key)
{
    const std::shared_ptr<AppStore> store = optionalService<AppStore>();
    if (!store)
        return std::nullopt;
    std::optional<QString> value = store->state().settings.getValue<QString>(key);
    // An empty setting counts as no choice; otherwise the row would take it for a chosen device
    // that is gone.
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

AudioDeviceRow::OnSelect storing(std::function<void(AudioDeviceChoice)> store)
{
    // Joins the row's two arguments into one AudioDeviceChoice, and lets the caller leave the
    // callback empty.
    return [store](QString id, std::optional<QString> previous) {
        if (store)
            store({ .primary = id, .secondary = previous });
    };
}

} // namespace

void showAudioDevicesDialog(std::function<void(AudioDeviceChoice)> onOutput,
                            std::function<void(AudioDeviceChoice)> onInput)
{
    // showDevices() uses the dialog service without a check of its own, so this has to come before
    // the model is made.
    if (!DialogService::instance())
        return;
    const AudioDevicesModel::Stored choice {
        .inputPrimary = stored(QStringLiteral("_audioInputPrimary")),
        .outputPrimary = stored(QStringLiteral("_audioOutputPrimary")),
        .inputSecondary = stored(QStringLiteral("_audioInputSecondary")),
        .outputSecondary = stored(QStringLiteral("_audioOutputSecondary")),
    };
    // Both lists are taken at opening, and each direction gets its own callback. The order
    // matters, as the two have the same type: output first, then input.
    showDevices(new AudioDevicesModel(QtMediaDeviceLister().devices(), choice,
                                      storing(std::move(onOutput)), storing(std::move(onInput))));
}

} // namespace vx
