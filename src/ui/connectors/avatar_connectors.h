#pragma once

#include "redux/state/highlight_state.h"
#include "ui/connectors/connector.h"
#include "ui/elements/contact_avatar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

// The avatar of a contact, a group or its members wherever one is shown: its one call writes the
// contact's stored picture into the cache when the file is missing (CacheAvatarsAction) and
// answers with the ids written.
class ContactAvatarConnector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen that shows them")
    Q_PROPERTY(vx::ContactAvatarState *avatar READ avatar CONSTANT)
public:
    ContactAvatarConnector(AppStore *store, std::shared_ptr<AppContextHolder> context,
                           ContactAvatarInputs inputs, QObject *parent = nullptr);

    ContactAvatarState *avatar() const { return _avatar; }
    // Dispatches CacheAvatarsAction for `contacts`; `onComplete` gets the ids written.
    void cacheAvatars(QList<ContactState> contacts, std::function<void(QStringList)> onComplete);

private:
    QPointer<AppStore> _store;
    ContactAvatarState *_avatar = nullptr;
};

struct HighlighterViewModel
{
    HighlightState highlight;
    bool operator==(const HighlighterViewModel &) const = default;
};

// A control that may carry the new-feature dot: highlighted while some highlighted id has
// `highlightId` as one of its "/" segments. A tap on a highlighted control marks the id as seen
// (UpdateHighlightAction with the running version) and then activates the control; with
// `rippleOnTap` both happen 150 ms after the tap, as the state was at the tap. A control that is
// not highlighted is activated at once.
class HighlighterConnector : public VX_CONNECTOR(HighlighterViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString highlightId READ highlightId WRITE setHighlightId NOTIFY highlightIdChanged)
    Q_PROPERTY(bool rippleOnTap MEMBER _rippleOnTap NOTIFY rippleOnTapChanged)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY viewModelChanged)
public:
    static constexpr std::chrono::milliseconds kRippleDelay { 150 };

    // Marks the badges whose id ends in `key` as seen, storing `value`.
    using MarkSeen = std::function<void(QString key, QString value)>;

    // The program's store and version, from the service registry.
    explicit HighlighterConnector(QObject *parent = nullptr);
    // `markSeen`: none dispatches UpdateHighlightAction on the store.
    HighlighterConnector(AppStore *store, QString version, MarkSeen markSeen = {},
                         QObject *parent = nullptr);

    QString highlightId() const { return _highlightId; }
    void setHighlightId(const QString &id);
    bool highlighted() const;

    Q_INVOKABLE void tap();

Q_SIGNALS:
    void highlightIdChanged();
    void rippleOnTapChanged();
    // The control's own tap action.
    void activated();

protected:
    HighlighterViewModel factory(const AppState &state) const override;

private:
    // What a tap does now.
    std::function<void()> tapHandler();

    QString _highlightId;
    QString _version;
    MarkSeen _markSeen;
    bool _rippleOnTap = false;
};

} // namespace vx
