/*
 * Supplies the texts and colours of contact rows and holds the state of one row in a contact
 * picker. The texts are derived from the row's inputs on each call, and which of them are filled
 * depends on the contact's type: a line that does not apply comes back empty. Of the inputs only
 * the selection changes after construction, through setSelected().
 */
#include "ui/elements/contact_rows.h"

#include "format/text_utils.h"
#include "l10n/text_lookup.h"
#include "ui/elements/theme.h"

#include <QDateTime>
#include <QLocale>

namespace vx {

ContactRows::ContactRows(QObject *parent)
    : QObject(parent)
{
}

QColor ContactRows::backgroundColor(bool selected)
{
    if (!selected)
        return Qt::transparent;
    const ColorSchemeValue scheme = Theme::instance()->colorScheme();
    // An alpha of 0 is how a scheme without an inverse surface colour is recognised.
    return scheme.inverseSurface().alpha() > 0 ? scheme.inverseSurface() : scheme.onSurface();
}

QColor ContactRows::primaryBackgroundColor(bool selected)
{
    if (!selected)
        return Qt::transparent;
    QColor color = Theme::instance()->primaryColor();
    color.setAlphaF(0.2f);
    return color;
}

// The first case that applies wins: typing, then the extended status, then online. With
// `showOffline` the last visit is therefore not reached.
QString statusInfoText(const ContactState &contact, bool showOffline)
{
    const ExtendedStatus &extended = contact.extendedStatus;
    if (extended.type == ExtendedStatusType::TYPING_PERSON)
        return l10n::text(l10n::Key::typing);
    if (extended.type == ExtendedStatusType::TYPING_GROUP) {
        QStringList aliases;
        for (const auto &member : extended.typing)
            aliases << member->alias;
        return retrieveTypingString(aliases);
    }
    // An INFO status without text gives an empty line; it does not fall through to the online
    // state.
    if (extended.type == ExtendedStatusType::INFO)
        return extended.info.value_or(QString());
    if (contact.onlineStatus == OnlineStatusType::ONLINE)
        return l10n::text(l10n::Key::online);
    if (showOffline)
        return l10n::text(l10n::Key::userOffline);
    if (!contact.lastVisitTime)
        return {};
    // The time is held in milliseconds since the epoch and shown in local time, in the short
    // format of the default locale.
    return l10n::text(l10n::Key::lastVisit) + QLatin1Char(' ')
        + QLocale().toString(QDateTime::fromMSecsSinceEpoch(*contact.lastVisitTime),
                             QLocale::ShortFormat);
}

SelectableContactState::SelectableContactState(Inputs inputs, ContactAvatarState *avatar,
                                               QObject *parent)
    : QObject(parent)
    , _inputs(std::move(inputs))
    , _avatar(avatar)
{
    // The row becomes the QObject parent and deletes the avatar with itself, so the caller must
    // not delete it or share it between rows.
    if (_avatar)
        _avatar->setParent(this);
}

QString SelectableContactState::roleTextOf(MemberType type)
{
    // There is no default case, so that the compiler can warn when a new member type is not
    // handled here.
    switch (type) {
    case MemberType::OWNER:
    case MemberType::UNKNOWN_OWNER:
        return l10n::text(l10n::Key::groupChatStatusOwner);
    case MemberType::MODERATOR:
    case MemberType::UNKNOWN_MODERATOR:
        return l10n::text(l10n::Key::groupChatStatusModerator);
    case MemberType::INVITED:
    case MemberType::UNKNOWN_INVITED:
        return l10n::text(l10n::Key::groupChatStatusInvited);
    case MemberType::MEMBER:
    case MemberType::UNKNOWN_MEMBER:
        break;
    }
    return {};
}

QString SelectableContactState::inviteTextOf(const ContactState &contact)
{
    // A contact without a type counts as a person and so has no invitation line.
    switch (contact.type.value_or(ContactType::PERSON)) {
    case ContactType::INVITE_SENT:
        return l10n::text(l10n::Key::outgoingInviteMessage);
    // An invitation into a group is one the user received.
    case ContactType::INVITE_RECEIVED:
    case ContactType::INVITE_GROUP:
        return l10n::text(l10n::Key::incomingInviteMessage);
    default:
        return {};
    }
}

void SelectableContactState::setSelected(bool selected)
{
    // Without this check a two-way binding on `selected` would be notified for values that did not
    // change.
    if (selected == _inputs.selected)
        return;
    _inputs.selected = selected;
    Q_EMIT selectedChanged();
}

QString SelectableContactState::roleText() const
{
    return _inputs.memberStatus ? roleTextOf(*_inputs.memberStatus) : QString();
}

QString SelectableContactState::statusText() const
{
    const auto type = _inputs.contact.type;
    // A missing type is unequal to both values, so such a contact gets no status line.
    if (type != ContactType::PERSON && type != ContactType::BLOCKED)
        return {};
    return statusInfoText(_inputs.contact, _inputs.showOffline);
}

QString SelectableContactState::membersText() const
{
    const auto type = _inputs.contact.type;
    if (type != ContactType::GROUP && type != ContactType::GROUP_ARCHIVED)
        return {};
    const auto members = _inputs.contact.getInfoOrDefault("members");
    // Anything but an array counts as no members, and the line then ends in ": 0".
    const qsizetype count = members.is_array() ? qsizetype(members.size()) : 0;
    return l10n::text(l10n::Key::groupChatMembersAmount) + QStringLiteral(": ")
        + QString::number(count);
}

void SelectableContactState::tap(const QPointF &position)
{
    if (_inputs.isEnabled)
        Q_EMIT tapped(position);
}

} // namespace vx
