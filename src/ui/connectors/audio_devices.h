#pragma once

#include "actions/settings/settings_shell.h"
#include "context/media_devices.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vx {

// The devices panel's choice of one kind. Devices are stored by their id, which is unique, and
// shown by their label (two identical headsets share one label). A stored device that is gone
// shows its stored fallback, else nothing ("Select"), and the call engine takes the default one.
class AudioDeviceRow
{
public:
    // The chosen id, and the id it replaced when that differs (the new fallback).
    using OnSelect = std::function<void(QString id, std::optional<QString> previous)>;

    AudioDeviceRow(MediaDeviceKind kind, const QList<MediaDeviceInfo> &devices,
                   std::optional<QString> primary, std::optional<QString> secondary,
                   OnSelect onSelect);

    MediaDeviceKind kind() const { return _kind; }
    const QList<MediaDeviceInfo> &choices() const { return _choices; }
    const std::optional<QString> &current() const { return _current; }
    // The label on the button; none: "Select".
    std::optional<QString> shownName() const;
    void choose(int index);

private:
    MediaDeviceKind _kind;
    QList<MediaDeviceInfo> _choices;
    std::optional<QString> _current;
    OnSelect _onSelect;
};

// The microphone and speakers rows for QML.
class AudioDevicesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings")
    Q_PROPERTY(QString inputName READ inputName NOTIFY changed)
    Q_PROPERTY(QString outputName READ outputName NOTIFY changed)
    Q_PROPERTY(QStringList inputLabels READ inputLabels CONSTANT)
    Q_PROPERTY(QStringList outputLabels READ outputLabels CONSTANT)
public:
    struct Stored
    {
        std::optional<QString> inputPrimary;
        std::optional<QString> outputPrimary;
        std::optional<QString> inputSecondary;
        std::optional<QString> outputSecondary;
    };

    AudioDevicesModel(const QList<MediaDeviceInfo> &devices, const Stored &stored,
                      AudioDeviceRow::OnSelect onOutput, AudioDeviceRow::OnSelect onInput,
                      QObject *parent = nullptr);

    QString inputName() const { return nameOf(_input); }
    QString outputName() const { return nameOf(_output); }
    QStringList inputLabels() const { return labelsOf(_input); }
    QStringList outputLabels() const { return labelsOf(_output); }
    Q_INVOKABLE void chooseInput(int index);
    Q_INVOKABLE void chooseOutput(int index);

Q_SIGNALS:
    void changed();

private:
    static QString nameOf(const AudioDeviceRow &row);
    static QStringList labelsOf(const AudioDeviceRow &row);

    AudioDeviceRow _input;
    AudioDeviceRow _output;
};

// The panel in the program's dialog frame over the machine's audio devices and the stored choice;
// each choice goes to its callback, which stores it.
void showAudioDevicesDialog(std::function<void(AudioDeviceChoice)> onOutput,
                            std::function<void(AudioDeviceChoice)> onInput);

} // namespace vx
