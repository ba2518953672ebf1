/*
 * Holds the state behind three QML elements: which kind of picture an image source offers, whether
 * an animation plays, and whether a spoiler is open. The image source settles its kind at once
 * where it can and otherwise in a coroutine, with a generation number to tell late answers from
 * current ones. The animation state turns autoplay, pointer and window events into a single
 * playing flag. Setters do nothing when the value stays the same, so signals mean real changes.
 */
#include "ui/elements/image_views.h"

#include "context/media_helpers.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>

namespace vx {

// The order decides: bytes win over a file, and an unsupported file is reported as such even when
// it is animated.
ChamferImageSource::Kind ChamferImageSource::kindOf(bool fileExists, bool hasBytes,
                                                    bool unsupported, bool animated)
{
    if (!fileExists && !hasBytes)
        return Kind::None;
    if (hasBytes)
        return Kind::Bytes;
    if (unsupported)
        return Kind::Unsupported;
    return animated ? Kind::Animated : Kind::File;
}

struct ChamferResolver
{
    // The arguments are taken by value because they must outlive the caller while the coroutine
    // waits.
    static QCoro::Task<> run(QPointer<ChamferImageSource> source, quint64 generation, QString path)
    {
        const bool unsupported = co_await isUnsupportedMedia(path);
        // The source may have been destroyed or given another picture during the wait. With path A
        // as generation 1 and B as 2, A's late answer still carries 1 and is dropped.
        if (!source || source->_generation != generation)
            co_return;
        source->setKind(ChamferImageSource::kindOf(true, false, unsupported, vx::isAnimated(path)));
    }
};

ChamferImageSource::ChamferImageSource(QObject *parent)
    : QObject(parent)
{
}

void ChamferImageSource::setFilePath(const QString &path)
{
    if (path == _filePath)
        return;
    _filePath = path;
    resolve();
    Q_EMIT sourceChanged();
}

void ChamferImageSource::setBytes(const QByteArray &bytes)
{
    if (bytes == _bytes)
        return;
    _bytes = bytes;
    resolve();
    Q_EMIT sourceChanged();
}

void ChamferImageSource::resolve()
{
    // Counted up before the early return as well, so that bytes or an emptied path also void a
    // lookup under way.
    ++_generation;
    const bool exists = !_filePath.isEmpty() && QFileInfo(_filePath).isFile();
    const bool hasBytes = !_bytes.isEmpty();
    if (!exists || hasBytes) {
        setKind(kindOf(exists, hasBytes, false, false));
        return;
    }
    // Until the file has been looked into, it shows what a missing one shows.
    setKind(Kind::None);
    ChamferResolver::run(this, _generation, _filePath);
}

void ChamferImageSource::setKind(Kind kind)
{
    if (kind == _kind)
        return;
    _kind = kind;
    Q_EMIT kindChanged();
}

ControlledGifState::ControlledGifState(QObject *parent)
    : QObject(parent)
{
}

void ControlledGifState::setAutoplay(bool autoplay)
{
    // The first value given also starts or stops playback, even if it equals the initial one.
    // Later values leave playback alone until the window is next focused or restored.
    if (!_autoplaySet) {
        _autoplaySet = true;
        setPlaying(autoplay);
    }
    if (autoplay == _autoplay)
        return;
    _autoplay = autoplay;
    Q_EMIT autoplayChanged();
}

void ControlledGifState::setWindow(QWindow *window)
{
    if (window == _window)
        return;
    // Without this the former window would go on controlling playback.
    disconnect(_active);
    disconnect(_visibility);
    _window = window;
    if (_window) {
        _active = connect(_window, &QWindow::activeChanged, this, [this] {
            if (_window->isActive())
                windowFocused();
            else
                windowBlurred();
        });
        _visibility = connect(_window, &QWindow::visibilityChanged, this,
                              &ControlledGifState::onVisibility);
        _minimised = _window->visibility() == QWindow::Minimized;
    }
    Q_EMIT windowChanged();
}

// Plays even with autoplay off: pointing at the picture is a request of its own.
void ControlledGifState::pointerEntered()
{
    if (!_playing)
        setPlaying(true);
}

void ControlledGifState::windowFocused()
{
    if (_autoplay)
        setPlaying(true);
}

void ControlledGifState::windowBlurred()
{
    setPlaying(false);
}

void ControlledGifState::windowMinimised()
{
    setPlaying(false);
}

void ControlledGifState::windowRestored()
{
    if (_autoplay)
        setPlaying(true);
}

void ControlledGifState::onVisibility(QWindow::Visibility visibility)
{
    const bool minimised = visibility == QWindow::Minimized || visibility == QWindow::Hidden;
    // Changes between shown states, such as normal to maximised, end here and do not restart a
    // paused animation.
    if (minimised == _minimised)
        return;
    _minimised = minimised;
    if (minimised)
        windowMinimised();
    else
        windowRestored();
}

void ControlledGifState::setPlaying(bool playing)
{
    if (playing == _playing)
        return;
    _playing = playing;
    Q_EMIT playingChanged();
}

SpoilerBarState::SpoilerBarState(QObject *parent)
    : QObject(parent)
{
}

bool SpoilerBarState::toggle(const QVariant &show)
{
    // An undefined or null argument means "flip"; otherwise the bar goes to the given state, and
    // false is returned if it is there already.
    const bool given = show.isValid() && !show.isNull();
    if (given && show.toBool() == _expanded)
        return false;
    // Sent only before opening, while expanded still reads false.
    if (!_expanded)
        Q_EMIT releaseFocus();
    _expanded = given ? show.toBool() : !_expanded;
    Q_EMIT expandedChanged();
    return true;
}

} // namespace vx
