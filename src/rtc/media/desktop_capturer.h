#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace vx {

// Listeners of one event, each with the id that cancels it.
template<typename... A> class Listeners
{
public:
    int listen(std::function<void(A...)> listener)
    {
        _entries.append({ _next, std::move(listener) });
        return _next++;
    }
    void cancel(int id)
    {
        _entries.removeIf([id](const auto &entry) { return entry.first == id; });
    }
    // A listener may cancel itself (or another) while it runs.
    void emit(A... values) const
    {
        const auto entries = _entries;
        for (const auto &entry : entries)
            entry.second(values...);
    }

private:
    QList<std::pair<int, std::function<void(A...)>>> _entries;
    int _next = 0;
};

enum class CaptureSourceType { screen, window };

// A screen or a window that can be shared, as the desktop capturer lists it. Its id is what
// display media opens ({"video": {"deviceId": {"exact": id}}}).
class DesktopCaptureSource
{
public:
    DesktopCaptureSource(QString id, QString name, CaptureSourceType type)
        : _id(std::move(id))
        , _name(std::move(name))
        , _type(type)
    {
    }

    QString id() const { return _id; }
    QString name() const { return _name; }
    CaptureSourceType type() const { return _type; }
    // An encoded image (PNG), empty until the capturer made one.
    QByteArray thumbnail() const { return _thumbnail; }

    Listeners<> &thumbnailChanged() { return _thumbnailChanged; }
    Listeners<> &nameChanged() { return _nameChanged; }

    // The capturer's side.
    void setName(const QString &name)
    {
        if (name == _name)
            return;
        _name = name;
        _nameChanged.emit();
    }
    void setThumbnail(const QByteArray &thumbnail)
    {
        if (thumbnail == _thumbnail)
            return;
        _thumbnail = thumbnail;
        _thumbnailChanged.emit();
    }

private:
    QString _id;
    QString _name;
    CaptureSourceType _type;
    QByteArray _thumbnail;
    Listeners<> _thumbnailChanged;
    Listeners<> _nameChanged;
};
using CaptureSourcePtr = std::shared_ptr<DesktopCaptureSource>;

// The screens and windows of the desktop, for the screen-share source dialog.
class DesktopCapturer
{
public:
    virtual ~DesktopCapturer() = default;

    // The sources of that type now, with their thumbnails; a source keeps its object from one
    // listing to the next.
    virtual QCoro::Task<QList<CaptureSourcePtr>> getSources(CaptureSourceType type) = 0;
    // Lists that type again and reports what changed through the events (and the sources' own
    // events); false when the desktop cannot be listed.
    virtual QCoro::Task<bool> updateSources(CaptureSourceType type) = 0;

    Listeners<CaptureSourcePtr> &sourceAdded() { return _added; }
    Listeners<CaptureSourcePtr> &sourceRemoved() { return _removed; }
    Listeners<CaptureSourcePtr> &thumbnailChanged() { return _thumbnails; }

protected:
    Listeners<CaptureSourcePtr> _added;
    Listeners<CaptureSourcePtr> _removed;
    Listeners<CaptureSourcePtr> _thumbnails;
};

} // namespace vx
