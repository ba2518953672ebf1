#pragma once

#include "actions/lock/hot_keys.h"
#include "router/navigator.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

namespace vx {

struct SearchContext;

// One key combination of the window, answered on its press or on its release.
struct InWindowHotKey
{
    QString identifier;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool onRelease = false;
    std::function<void()> handler;
};

// The window's in-window hot keys: they fire while the window has the keyboard focus, before
// the focused item sees the key. A key combination is answered by one registration only: a new
// one for the same combination replaces the old.
class InWindowHotKeyService : public QObject
{
public:
    explicit InWindowHotKeyService(QObject *parent = nullptr);

    void setWindow(QWindow *window);
    void registerHotKey(InWindowHotKey hotKey);
    void unregisterHotKey(const QString &identifier);
    void unregisterAll();
    const std::vector<InWindowHotKey> &registered() const { return _hotKeys; }

    // True when a hot key took the event.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> _window;
    std::vector<InWindowHotKey> _hotKeys;
    // Registrations answered on release whose key is down.
    QSet<QString> _pressed;
};

// Escape closes the topmost thing (the overlay, the open conversation or a page); Ctrl+F puts
// the focus into the search field of the screen shown. Dialogs and the lock screen turn Escape
// off while they are open (the search key stays).
class WindowHotKeys : public HotKeys, public NavigatorObserver
{
public:
    struct Parts
    {
        InWindowHotKeyService *service = nullptr;
        Navigator *root = nullptr;
        Navigator *nested = nullptr;
        // Dispatches CloseConversation.
        std::function<void()> closeConversation;
        std::function<SearchContext *()> searchContext;
    };

    explicit WindowHotKeys(Parts parts);
    ~WindowHotKeys() override;

    void registerHotkeys() override;
    void unregisterHotKeys() override;

    void processEscGlobal();
    void processSearchGlobal();

    // Set by a screen that handled an Escape itself (the conversation cleared its selection):
    // the next Escape then only clears it.
    static void setEscapeHandled(bool handled);
    static bool escapeHandled();

    const QString &escapeIdentifier() const { return _escape; }
    const QString &searchIdentifier() const { return _search; }

    // The hot keys come on when the main view first opens.
    void didPush(const Route &route, const Route *) override { mainViewOpened(&route); }
    void didPop(const Route &, const Route *) override { }
    void didRemove(const Route &, const Route *) override { }
    void didReplace(const Route *route, const Route *) override { mainViewOpened(route); }

private:
    void mainViewOpened(const Route *route);

    Parts _parts;
    bool _opened = false;
    QString _escape;
    QString _search;
};

// The main window's hot-key service and the program's hot keys, made on first use.
InWindowHotKeyService *windowHotKeyService();
std::shared_ptr<WindowHotKeys> windowHotKeys();

} // namespace vx
