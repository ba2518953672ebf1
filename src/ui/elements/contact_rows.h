#pragma once

#include "model/app_enums.h"
#include "redux/state/contact_state.h"
#include "ui/elements/contact_avatar.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// The colours, dimming and height limits that the rows of the lists share.
class ContactRows : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr double kDisabledOpacity = 0.2;
    static constexpr int kOpacityAnimationMs = 150;
    // A row is at most this much higher than its avatar.
    static constexpr double kExtraHeight = 80;

    explicit ContactRows(QObject *parent = nullptr);

    Q_INVOKABLE static double enabledOpacity(bool enabled)
    {
        return enabled ? 1.0 : kDisabledOpacity;
    }
    Q_INVOKABLE static int opacityAnimationMs() { return kOpacityAnimationMs; }
    // Transparent, or when selected the scheme's inverse surface colour (its on-surface colour
    // when it has none).
    Q_INVOKABLE static QColor backgroundColor(bool selected);
    // Transparent, or when selected the primary colour at 20 %.
    Q_INVOKABLE static QColor primaryBackgroundColor(bool selected);
    Q_INVOKABLE static double maxHeight(double avatarSize) { return avatarSize + kExtraHeight; }
};

// The status line under a person's name: typing, the extended status's text, "Online", with
// `showOffline` "User offline", else the last visit (empty when unknown).
QString statusInfoText(const ContactState &contact, bool showOffline);

// The row of a contact picker: the avatar, the alias with the role, the invitation line, the
// status line or a group's member count. Taps reach `tapped` only while enabled.
class SelectableContactState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are made by their list")
    Q_PROPERTY(QString alias READ alias CONSTANT)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(bool showsRole READ showsRole CONSTANT)
    Q_PROPERTY(QString roleText READ roleText CONSTANT)
    Q_PROPERTY(QString inviteText READ inviteText CONSTANT)
    Q_PROPERTY(QString statusText READ statusText CONSTANT)
    Q_PROPERTY(QString membersText READ membersText CONSTANT)
    Q_PROPERTY(vx::ContactAvatarState *avatar READ avatar CONSTANT)
public:
    struct Inputs
    {
        ContactState contact;
        bool selected = false;
        bool isEnabled = true;
        bool isMe = false;
        std::optional<MemberType> memberStatus;
        bool showOffline = false;
    };
    // `avatar`: the contact's avatar (size 40), owned from then on.
    SelectableContactState(Inputs inputs, ContactAvatarState *avatar, QObject *parent = nullptr);

    // The role's text: "Owner", "Moderator", "Invited", or empty for a member.
    static QString roleTextOf(MemberType type);
    // The invitation's text; empty for other contacts.
    static QString inviteTextOf(const ContactState &contact);

    QString alias() const { return _inputs.contact.alias; }
    bool selected() const { return _inputs.selected; }
    void setSelected(bool selected);
    bool enabled() const { return _inputs.isEnabled; }
    bool showsRole() const { return _inputs.memberStatus.has_value(); }
    QString roleText() const;
    QString inviteText() const { return inviteTextOf(_inputs.contact); }
    QString statusText() const;
    QString membersText() const;
    ContactAvatarState *avatar() const { return _avatar; }

    // A tap at `position` (the row's own coordinates); ignored while disabled.
    Q_INVOKABLE void tap(const QPointF &position);

Q_SIGNALS:
    void selectedChanged();
    void tapped(const QPointF &position);

private:
    Inputs _inputs;
    ContactAvatarState *_avatar;
};

} // namespace vx
