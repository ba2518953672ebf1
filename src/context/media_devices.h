#pragma once

#include "mappers/enum_table.h"

#include <QList>
#include <QString>

#include <optional>

class QAudioDevice;
class QCameraDevice;

namespace vx {

class AppContextHolder;

// The kinds of media devices, named as the call engine and the device settings name them.
VX_ENUM(MediaDeviceKind, audioinput, audiooutput, videoinput)

// One device as the media engine lists it. `deviceId` is what the device settings store and what
// the call engine opens; mediaDeviceId below is the one place that makes it.
struct MediaDeviceInfo
{
    QString deviceId;
    MediaDeviceKind kind = MediaDeviceKind::audioinput;
    QString label;
    bool isDefault = false;

    bool operator==(const MediaDeviceInfo &other) const = default;
};

// Lists the machine's media devices; Qt Multimedia in production, a fake in tests (a headless
// machine may have none).
class MediaDeviceLister
{
public:
    virtual ~MediaDeviceLister() = default;
    virtual QList<MediaDeviceInfo> devices() const = 0;
};

// The devices of QMediaDevices: audio inputs, audio outputs, then cameras.
class QtMediaDeviceLister : public MediaDeviceLister
{
public:
    QList<MediaDeviceInfo> devices() const override;
};

// The device id of a Qt Multimedia device: its id() as UTF-8 text. Every part of the program that
// stores, compares or opens a device goes through these, and back through the lookups below.
QString mediaDeviceId(const QAudioDevice &device);
QString mediaDeviceId(const QCameraDevice &device);
// The listed device with that id, or a null device (isNull()) when it is not there.
QAudioDevice audioInputById(const QString &deviceId);
QAudioDevice audioOutputById(const QString &deviceId);
QCameraDevice cameraById(const QString &deviceId);

// Whether any audio input is listed.
bool isMicAvailable(const MediaDeviceLister &lister);

// Whether a listed device has both that kind and that id.
bool isDeviceAvailable(const QString &deviceId, MediaDeviceKind kind,
                       const QList<MediaDeviceInfo> &devices);

// The primary id when that device is listed, else the secondary one when listed, else none (the
// caller then takes the engine's default device).
std::optional<QString> selectAvailableDevice(const QList<MediaDeviceInfo> &devices,
                                             MediaDeviceKind kind,
                                             const std::optional<QString> &primary,
                                             const std::optional<QString> &secondary = {});

// The preferred devices of the settings: "_videoInput"; "_audioInputPrimary" then
// "_audioInputSecondary"; "_audioOutputPrimary" then "_audioOutputSecondary".
std::optional<QString> selectAvailableVideoIn(const AppContextHolder &context,
                                              const QList<MediaDeviceInfo> &devices);
std::optional<QString> selectAvailableAudioIn(const AppContextHolder &context,
                                              const QList<MediaDeviceInfo> &devices);
std::optional<QString> selectAvailableAudioOut(const AppContextHolder &context,
                                               const QList<MediaDeviceInfo> &devices);

} // namespace vx
