#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace vx {

// Reads what the thumbnail needs of its source: whether the file exists, can be shown (an
// asynchronous look inside HEIC files) and moves. `kind` is `None` until it knows.
class ChamferImageSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY sourceChanged)
    // The file's URL, "#" and "?" in its name included.
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY sourceChanged)
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY sourceChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY kindChanged)
public:
    // None: no usable source (the placeholder, or nothing); Unsupported: a file that cannot be
    // shown (the placeholder, else the stub of a missing picture); Animated: GIF or WebP, played
    // only when asked.
    enum class Kind { None, Bytes, Unsupported, Animated, File };
    Q_ENUM(Kind)

    // The rule, once what is known of the file has been read.
    static Kind kindOf(bool fileExists, bool hasBytes, bool unsupported, bool animated);

    explicit ChamferImageSource(QObject *parent = nullptr);

    QString filePath() const { return _filePath; }
    void setFilePath(const QString &path);
    QUrl fileUrl() const { return QUrl::fromLocalFile(_filePath); }
    QByteArray bytes() const { return _bytes; }
    void setBytes(const QByteArray &bytes);
    Kind kind() const { return _kind; }

Q_SIGNALS:
    void sourceChanged();
    void kindChanged();

private:
    friend struct ChamferResolver;
    void resolve();
    void setKind(Kind kind);

    QString _filePath;
    QByteArray _bytes;
    Kind _kind = Kind::None;
    quint64 _generation = 0;
};

// When an animated picture plays: with `autoplay` from the start and whenever the window gains
// the focus or is restored; a pointer that enters or hovers starts a stopped one; the window
// losing the focus or being minimised stops it.
class ControlledGifState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autoplay READ autoplay WRITE setAutoplay NOTIFY autoplayChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // The window it listens to; none: it hears no window events.
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit ControlledGifState(QObject *parent = nullptr);

    bool autoplay() const { return _autoplay; }
    // Taken once, when the state is made: the later value only steers the window events.
    void setAutoplay(bool autoplay);
    bool playing() const { return _playing; }
    QWindow *window() const { return _window; }
    void setWindow(QWindow *window);

    Q_INVOKABLE void pointerEntered();
    void windowFocused();
    void windowBlurred();
    void windowMinimised();
    void windowRestored();

Q_SIGNALS:
    void autoplayChanged();
    void playingChanged();
    void windowChanged();

private:
    void setPlaying(bool playing);
    void onVisibility(QWindow::Visibility visibility);

    bool _autoplay = false;
    bool _autoplaySet = false;
    bool _playing = false;
    bool _minimised = false;
    QPointer<QWindow> _window;
    QMetaObject::Connection _active;
    QMetaObject::Connection _visibility;
};

// The base of collapsible bars: 87 high when open, 0 when closed.
class SpoilerBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(double barHeight READ barHeight NOTIFY expandedChanged)
public:
    static constexpr double kOpenHeight = 87;

    explicit SpoilerBarState(QObject *parent = nullptr);

    bool expanded() const { return _expanded; }
    double barHeight() const { return _expanded ? kOpenHeight : 0; }

    // Opens (true), closes (false) or flips (undefined); false when it was so already. Opening
    // first takes the focus away from where it is.
    Q_INVOKABLE bool toggle(const QVariant &show = QVariant());

Q_SIGNALS:
    void expandedChanged();
    // The bar is about to open: the current focus scope drops its focus.
    void releaseFocus();

private:
    bool _expanded = false;
};

} // namespace vx
