/*
 * Turns a chat's pinned messages into what a bar and a full list show. Both take a fresh copy of
 * the set through setPinned and announce it by signals; neither pins or unpins by itself, so a
 * request leaves as a signal and its result comes back with the next setPinned. The bar keeps its
 * place by message id, not by index, and repairs it when read. The list filters its copy by the
 * search text, turns it newest first and updates its row model; an empty set closes it.
 */
#include "ui/connectors/pinned_messages.h"

#include "app_context/localization_manager.h"
#include "format/date_utils.h"
#include "format/text_utils.h"
#include "l10n/s.h"
#include "mappers/enum_table.h"
#include "services/services.h"
#include "ui/connectors/message_entries.h"
#include "ui/connectors/message_menu.h"

namespace vx {

namespace {

// Copies the messages out of their refs, so setPinned compares contents and not pointers.
QList<MessageState> valuesOf(const MessageList &list)
{
    QList<MessageState> values;
    for (const MessageRef &m : list)
        values << *m;
    return values;
}

// Only a JSON true counts: a missing key, the number 1 or the text "true" all give false.
bool localizedFlag(const MessageState &message)
{
    const Json &flag = message.decodedMetadata().value("isLocalized", Json());
    return flag.is_boolean() && flag.get<bool>();
}

} // namespace

PinnedMessagesBar::PinnedMessagesBar(QObject *parent)
    : QObject(parent)
{
}

// An equal set in the same language emits nothing. The current id is seeded only while it is
// empty; if its message has left the set, indexOfCurrent picks the replacement on the next read.
void PinnedMessagesBar::setPinned(const MessageList &pinned, const QString &language)
{
    QList<MessageState> next = valuesOf(pinned);
    if (next == _pinned && language == _language)
        return;
    _pinned = std::move(next);
    _language = language;
    if (_currentId.isEmpty() && !_pinned.isEmpty())
        _currentId = _pinned.last().id;
    Q_EMIT changed();
}

// Also repairs the place, which is why _currentId is mutable: with a, b, c pinned and b current,
// losing b makes c current and returns 1. An empty set gives -1 and leaves the id alone, so the
// same message is current again if it comes back.
int PinnedMessagesBar::indexOfCurrent() const
{
    for (qsizetype i = 0; i < _pinned.size(); ++i)
        if (_pinned[i].id == _currentId)
            return int(i);
    if (_pinned.isEmpty())
        return -1;
    _currentId = _pinned.last().id;
    return int(_pinned.size() - 1);
}

std::optional<MessageState> PinnedMessagesBar::currentMessage() const
{
    const int at = indexOfCurrent();
    if (at < 0)
        return std::nullopt;
    return _pinned[at];
}

QString PinnedMessagesBar::currentId() const
{
    const std::optional<MessageState> current = currentMessage();
    return current ? current->id : QString();
}

QString PinnedMessagesBar::title() const
{
    return count() < 2 ? S::pinnedMessage() : S::pinnedMessageInList(QString::number(count()));
}

QString PinnedMessagesBar::text() const
{
    const std::optional<MessageState> current = currentMessage();
    if (!current || isSticker(*current))
        return {};
    return retrieveText(current->content, localizedFlag(*current), _language);
}

QString PinnedMessagesBar::mark() const
{
    const std::optional<MessageState> current = currentMessage();
    if (!current)
        return {};
    const std::optional<MessageType> actual = current->actualType();
    if (!actual)
        return {};
    const auto localization = optionalService<LocalizationManager>();
    return localization
        ? localization->getMediaMessageMark(enumText(*actual), current->decodedMetadata())
        : QString();
}

// The jump goes out before the move, so it names the message the user saw. With a, b, c pinned, c
// leads to b, b to a, and a back to c. A single message is gone to but stays current, with no
// change signalled.
void PinnedMessagesBar::tap(bool needScroll)
{
    const int at = indexOfCurrent();
    if (at < 0)
        return;
    if (needScroll)
        Q_EMIT goToMessage(_pinned[at].id);
    if (_pinned.size() < 2)
        return;
    _currentId = at == 0 ? _pinned.last().id : _pinned[at - 1].id;
    Q_EMIT changed();
}

// Has to run while the set still holds the message. After setPinned dropped it, currentId has
// already moved to the last one, the ids differ and nothing happens here.
void PinnedMessagesBar::unpinned(const QString &id)
{
    if (id == currentId() && count() > 1)
        tap(false);
}

void PinnedMessagesBar::goToFromList(const QString &id)
{
    for (const MessageState &m : _pinned) {
        if (m.id == id) {
            _currentId = id;
            tap(true);
            return;
        }
    }
}

QHash<int, QByteArray> PinnedRowTraits::roleNames()
{
    return { { IdRole, "messageId" },
             { TextRole, "text" },
             { SenderAliasRole, "senderAlias" },
             { TimeRole, "time" },
             { MineRole, "mine" } };
}

QVariant PinnedRowTraits::data(const PinnedRow &row, int role)
{
    switch (role) {
    case IdRole:
        return row.id;
    case TextRole:
        return row.text;
    case SenderAliasRole:
        return row.senderAlias;
    case TimeRole:
        return row.time;
    case MineRole:
        return row.mine;
    default:
        return {};
    }
}

QList<int> PinnedRowTraits::changedRoles(const PinnedRow &before, const PinnedRow &after)
{
    QList<int> roles;
    compareRole(roles, before, after, &PinnedRow::text, TextRole);
    compareRole(roles, before, after, &PinnedRow::senderAlias, SenderAliasRole);
    compareRole(roles, before, after, &PinnedRow::time, TimeRole);
    compareRole(roles, before, after, &PinnedRow::mine, MineRole);
    return roles;
}

QList<MessageState> filterPinned(const QList<MessageState> &pinned, const QString &search)
{
    const QString needle = search.toLower();
    if (needle.isEmpty())
        return pinned;
    QList<MessageState> found;
    for (const MessageState &m : pinned)
        if (m.content.value_or(QString()).toLower().contains(needle))
            found << m;
    return found;
}

PinnedMessagesList::PinnedMessagesList(QObject *parent)
    : QObject(parent)
{
}

void PinnedMessagesList::setPinned(const MessageList &pinned, const ContactListState &contacts,
                                   const UserState &user)
{
    _pinned = valuesOf(pinned);
    _contacts = contacts;
    _user = user;
    refresh();
    // The screen closes itself once nothing is pinned any more.
    if (_pinned.isEmpty())
        close();
}

void PinnedMessagesList::refresh()
{
    std::vector<PinnedRow> next;
    const QList<MessageState> shown = filterPinned(_pinned, _search);
    // Newest first.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        const MessageState &m = *it;
        // A message with no sender counts as the user's own and takes the user's alias. The
        // creation date is preferred to the user's time; with neither, the time is empty.
        const bool mine = !m.sender || m.sender == _user.serverId;
        const std::optional<QDateTime> at = m.createDate ? m.createDate : m.userTime;
        next.push_back({ m.id, isSticker(m) ? QString() : retrieveText(m.content, localizedFlag(m)),
                         mine ? _user.alias : retrieveSender(_contacts, _user, m).alias,
                         at ? messageTimeFormat(*at) : QString(), mine });
    }
    _rows.update(std::move(next));
    Q_EMIT changed();
}

void PinnedMessagesList::setSearchText(const QString &text)
{
    if (text == _search)
        return;
    _search = text;
    refresh();
}

void PinnedMessagesList::setSearching(bool on)
{
    if (on == _searching)
        return;
    _searching = on;
    Q_EMIT changed();
}

void PinnedMessagesList::show()
{
    if (_open || _pinned.isEmpty())
        return;
    _open = true;
    Q_EMIT openChanged();
}

// The search is cleared on the way out, so the next show starts with the full list. _open drops
// first, so a slot reacting to changed already sees the screen closed.
void PinnedMessagesList::close()
{
    if (!_open)
        return;
    _open = false;
    setSearchText(QString());
    setSearching(false);
    Q_EMIT openChanged();
}

void PinnedMessagesList::back()
{
    if (_searching) {
        setSearchText(QString());
        setSearching(false);
        return;
    }
    close();
}

// An id that is no longer pinned gets an empty menu. The action number is what runMenu casts back.
QVariantList PinnedMessagesList::menuOf(const QString &id) const
{
    const bool pinned = std::any_of(_pinned.begin(), _pinned.end(),
                                    [&id](const MessageState &m) { return m.id == id; });
    if (!pinned)
        return {};
    QVariantList entries;
    for (MessageAction action : { MessageAction::Unpin, MessageAction::GoToMessage }) {
        const MessageActionEntry entry = messageActionEntry(action);
        entries << QVariantMap { { QStringLiteral("action"), int(action) },
                                 { QStringLiteral("icon"), entry.icon },
                                 { QStringLiteral("title"), entry.title } };
    }
    return entries;
}

void PinnedMessagesList::runMenu(int action, const QString &id)
{
    if (MessageAction(action) == MessageAction::Unpin)
        unpin(id);
    else if (MessageAction(action) == MessageAction::GoToMessage)
        goTo(id);
}

// Closes before the signal when this is the only message; the row itself goes when setPinned
// brings the smaller set.
void PinnedMessagesList::unpin(const QString &id)
{
    if (_pinned.size() == 1 && _pinned.first().id == id)
        close();
    Q_EMIT unpinRequested(id);
}

void PinnedMessagesList::goTo(const QString &id)
{
    Q_EMIT goToRequested(id);
    close();
}

} // namespace vx
