/*
 * Turns key events of one window into application commands. The service filters the window's
 * events, matches key and modifiers against its registrations and runs the matching handler. The
 * second class watches the root navigator, registers Escape and the search key once the split view
 * opens, and decides from the navigators' state what each key acts on. The two functions at the
 * end build the shared pair on first use and connect it to the store and the app context through
 * the registry.
 */
#include "app/hot_keys.h"

#include "actions/contacts/sync_actions.h"
#include "app/routes.h"
#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "ui/dialogs/custom_overlay.h"

#include <QKeyEvent>
#include <QUuid>

namespace vx {

namespace {

// File-wide rather than a member, because the static setter lets a screen mark an Escape as
// handled without holding a WindowHotKeys object. processEscGlobal consumes it.
bool escapeHandledFlag = false;

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A null navigator or an empty stack counts as "not on top", so callers need no checks of their
// own.
bool isTop(const Navigator *navigator, const QString &name)
{
    return navigator && navigator->top() && navigator->top()->name == name;
}

} // namespace

InWindowHotKeyService::InWindowHotKeyService(QObject *parent)
    : QObject(parent)
{
}

void InWindowHotKeyService::setWindow(QWindow *window)
{
    // The filter leaves the old window first, so that only one window at a time delivers events
    // here. A window that was destroyed meanwhile reads as null through the QPointer and is
    // skipped.
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window)
        _window->installEventFilter(this);
}

void InWindowHotKeyService::registerHotKey(InWindowHotKey hotKey)
{
    // The press or release side is part of the combination, so one key may have a registration for
    // each. The replaced registration's identifier is gone too: unregistering by it later removes
    // nothing.
    std::erase_if(_hotKeys, [&](const InWindowHotKey &other) {
        return other.key == hotKey.key && other.modifiers == hotKey.modifiers
            && other.onRelease == hotKey.onRelease;
    });
    _hotKeys.push_back(std::move(hotKey));
}

void InWindowHotKeyService::unregisterHotKey(const QString &identifier)
{
    std::erase_if(_hotKeys,
                  [&](const InWindowHotKey &hotKey) { return hotKey.identifier == identifier; });
}

void InWindowHotKeyService::unregisterAll()
{
    _hotKeys.clear();
}

bool InWindowHotKeyService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window
        || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Repeats of a held key pass through to the focused item, so holding Ctrl+F runs its handler
    // once.
    if (key->isAutoRepeat())
        return false;
    const bool release = event->type() == QEvent::KeyRelease;
    // Masking drops bits such as the keypad modifier, which would otherwise make the exact
    // comparisons below fail.
    const Qt::KeyboardModifiers modifiers = key->modifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A release counts only after its press was seen with the key registered: an Escape that
    // closed a dialog (the key was off then) must not close the page below on its release.
    if (!release) {
        for (const InWindowHotKey &hotKey : _hotKeys) {
            if (hotKey.onRelease && hotKey.key == key->key() && hotKey.modifiers == modifiers)
                _pressed.insert(hotKey.identifier);
        }
    }
    for (const InWindowHotKey &hotKey : _hotKeys) {
        if (hotKey.key != key->key() || hotKey.modifiers != modifiers
            || hotKey.onRelease != release)
            continue;
        // remove() tests and clears in one step, so one seen press allows one release. Without a
        // seen press the event goes on to the focused item.
        if (release && !_pressed.remove(hotKey.identifier))
            return false;
        // A copy: the handler may register or remove hot keys.
        const std::function<void()> handler = hotKey.handler;
        // Nothing may read hotKey or continue the loop after this call: a handler that changes
        // _hotKeys invalidates both the reference and the iteration. Hence the return right after
        // it.
        if (handler)
            handler();
        // A release is also the focused item's; a press is the hot key's alone.
        return !release;
    }
    return false;
}

WindowHotKeys::WindowHotKeys(Parts parts)
    : _parts(std::move(parts))
{
    if (_parts.root)
        _parts.root->addObserver(this);
}

WindowHotKeys::~WindowHotKeys()
{
    // The navigator holds a plain pointer to this observer, so it has to be taken back before the
    // object goes.
    if (_parts.root)
        _parts.root->removeObserver(this);
}

void WindowHotKeys::mainViewOpened(const Route *route)
{
    // The first "/splitView" sets the latch, and later ones register nothing. The route can be
    // null when it comes from didReplace.
    if (_opened || !route || route->name != QLatin1String("/splitView"))
        return;
    _opened = true;
    registerHotkeys();
}

void WindowHotKeys::registerHotkeys()
{
    if (!_parts.service)
        return;
    _escape = newIdentifier();
    _parts.service->registerHotKey({ .identifier = _escape,
                                     .key = Qt::Key_Escape,
                                     .modifiers = Qt::NoModifier,
                                     .onRelease = true,
                                     .handler = [this] {
                                         processEscGlobal();
                                     } });
    _search = newIdentifier();
    // On macOS Qt reports the Command key as Control.
    _parts.service->registerHotKey({ .identifier = _search,
                                     .key = Qt::Key_F,
                                     .modifiers = Qt::ControlModifier,
                                     .onRelease = false,
                                     .handler = [this] {
                                         processSearchGlobal();
                                     } });
}

void WindowHotKeys::unregisterHotKeys()
{
    // The identifier is kept, so a second call finds no match and changes nothing. registerHotkeys
    // makes a fresh one when Escape comes back.
    if (_parts.service && !_escape.isEmpty())
        _parts.service->unregisterHotKey(_escape);
}

void WindowHotKeys::processEscGlobal()
{
    Navigator *root = _parts.root;
    // The order of the checks is the order of closing: an open dialog blocks everything, then the
    // overlay goes, then the conversation, then a page. One Escape does one of these at most.
    if (!root || root->isDialogOpen())
        return;
    CustomOverlay *overlay = CustomOverlay::instance();
    if (overlay->shown()) {
        overlay->hide();
        return;
    }
    Navigator *target = root;
    if (isTop(root, QStringLiteral("/splitView"))) {
        if (isTop(_parts.nested, QStringLiteral("/conversation"))) {
            // If a screen has set the flag, the first Escape only resets it and the second one
            // closes the conversation.
            if (escapeHandledFlag) {
                escapeHandledFlag = false;
            } else if (_parts.closeConversation) {
                _parts.closeConversation();
            }
            return;
        }
        target = _parts.nested;
    }
    // The bottom page stays: at depth 2 one page is popped, at depth 1 nothing happens.
    if (target && target->depth() > 1)
        target->pop();
}

void WindowHotKeys::processSearchGlobal()
{
    if (!isTop(_parts.root, QStringLiteral("/splitView")))
        return;
    SearchContext *search = _parts.searchContext ? _parts.searchContext() : nullptr;
    if (!search)
        return;
    // The settings field wins when both fields exist. The focus call goes by method name through
    // the meta-object system, so no item type is needed here.
    if (search->settingsSearchFocusNode) {
        QMetaObject::invokeMethod(search->settingsSearchFocusNode, "forceActiveFocus");
        return;
    }
    if (search->listSearchFocusNode && search->openListSearch)
        search->openListSearch();
}

void WindowHotKeys::setEscapeHandled(bool handled)
{
    escapeHandledFlag = handled;
}

bool WindowHotKeys::escapeHandled()
{
    return escapeHandledFlag;
}

InWindowHotKeyService *windowHotKeyService()
{
    static InWindowHotKeyService *service = new InWindowHotKeyService();
    return service;
}

std::shared_ptr<WindowHotKeys> windowHotKeys()
{
    // The callbacks ask the registry at the time of the key press, because this object can be made
    // before the store and the context are ready. Until then they do nothing or return null.
    static const std::shared_ptr<WindowHotKeys> hotKeys
        = std::make_shared<WindowHotKeys>(WindowHotKeys::Parts {
            .service = windowHotKeyService(),
            .root = &navigatorKey(),
            .nested = &nestedNavigatorKey(),
            .closeConversation =
                [] {
                    auto &registry = ServiceRegistry::instance();
                    if (registry.isReady<AppStore>())
                        registry.get<AppStore>()->dispatch(CloseConversation());
                },
            .searchContext = []() -> SearchContext * {
                auto &registry = ServiceRegistry::instance();
                return registry.isReady<AppContextHolder>()
                    ? &registry.get<AppContextHolder>()->searchContext()
                    : nullptr;
            },
        });
    return hotKeys;
}

} // namespace vx
