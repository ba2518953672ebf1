/*
 * Feeds the message list view, with the newest entry in row 0. setEntries() receives the whole
 * list oldest first and changes the stored rows step by step into the new order, so that the view
 * gets exact removals, insertions and role changes instead of a reset. valueOf() computes every
 * role, both for data() and for the comparison that finds the changed roles. Reply authors and
 * content views also depend on the contacts and the user, which setAuthors() supplies and
 * refreshes. The id index is rebuilt at the end of each setEntries().
 */
#include "ui/connectors/messages_list_model.h"

#include "mappers/enum_table.h"
#include "ui/connectors/message_contents.h"

#include <QColor>
#include <QSet>

namespace vx {

namespace {

// A missing key, a value that is no string and a document that is no object all read as an empty
// string.
QString jsonText(const Json &document, const char *key)
{
    if (!document.is_object())
        return {};
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

bool hasKey(const Json &document, const char *key)
{
    return document.is_object() && document.contains(key);
}

// changedRoles() walks this range number by number, so a role outside it would never be reported
// as changed.
constexpr int kFirstRole = MessagesListModel::EntryIdRole;
constexpr int kLastRole = MessagesListModel::MetadataRole;

} // namespace

MessagesListModel::MessagesListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int MessagesListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant MessagesListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index or one out of range before the row is used to access the vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return valueOf(_rows[std::size_t(index.row())], role);
}

// Takes an entry instead of a row number, so that changedRoles() can also evaluate an entry that
// is not in the model yet.
QVariant MessagesListModel::valueOf(const MessageEntry &entry, int role) const
{
    const bool isMessage = entry.kind != MessageEntry::Kind::Separator;
    // Null for a separator, which the roles below answer with a neutral value. Any other kind of
    // entry must hold a message, as it is dereferenced here.
    const MessageState *message = isMessage ? &*entry.message : nullptr;
    switch (role) {
    case EntryIdRole:
        return entry.id;
    case KindRole:
        return int(entry.kind);
    case ContentRole:
        if (!message)
            return entry.text;
        return bubbleText(message->content.value_or(QString()));
    case TimeRole:
        return entry.time();
    case StatusRole:
        return message ? int(message->status) : 0;
    case ShapeRole:
        return int(entry.shape);
    case MineRole:
        return isMessage && entry.isMine();
    case ShowAvatarRole:
        return isMessage && hasAvatar(entry.shape);
    case ShowAliasRole:
        return isMessage && entry.shape == RenderShape::FOREIGN_WITH_AVATAR;
    case SenderIdRole:
        return entry.senderId;
    case SenderAliasRole:
        return entry.senderAlias;
    case SenderColorRole:
        return QColor::fromRgba(entry.senderColor);
    case SenderAvatarIdRole:
        return entry.senderAvatarId.value_or(QString());
    case PinnedRole:
        return message && message->isPinned;
    case EditedRole:
        return message && message->isEdited.value_or(false);
    // Only the presence of the key counts; its value is not read.
    case TtlRole:
        return message && hasKey(message->decodedMetadata(), "ttl");
    case ReplyRole:
        return message && message->type == MessageType::QUOTE;
    case ReplyAuthorRole:
        if (!message || message->type != MessageType::QUOTE)
            return QString();
        // Looked up at each read from the current contacts, so a changed alias shows up without
        // new entries, once setAuthors() has announced it.
        return authorAlias(_contactList, _user, jsonText(message->decodedMetadata(), "author"));
    case ReplyTextRole: {
        if (!message || message->type != MessageType::QUOTE)
            return QString();
        // One line: the quoted text with its line breaks as blanks.
        QString quote = jsonText(message->decodedMetadata(), "quote");
        quote.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return quote;
    }
    case ReplyMessageIdRole:
        return message ? jsonText(message->decodedMetadata(), "messageId") : QString();
    case TypeNameRole:
        return message && message->type ? enumText(*message->type) : QString();
    case ContentViewRole: {
        // Nothing for the rows drawn as text: the view skips them without a map to convert.
        const QVariantMap view = contentViewOf(entry, _contactList, _user);
        return view.isEmpty() ? QVariant() : QVariant(view);
    }
    case MetadataRole:
        return message ? message->metadata.value_or(QString()) : QString();
    default:
        return {};
    }
}

// These names are what QML delegates bind to, so renaming one means changing the delegates that
// use it.
QHash<int, QByteArray> MessagesListModel::roleNames() const
{
    return {
        { EntryIdRole, "entryId" },
        { KindRole, "kind" },
        { ContentRole, "content" },
        { TimeRole, "time" },
        { StatusRole, "status" },
        { ShapeRole, "shape" },
        { MineRole, "mine" },
        { ShowAvatarRole, "showAvatar" },
        { ShowAliasRole, "showAlias" },
        { SenderIdRole, "senderId" },
        { SenderAliasRole, "senderAlias" },
        { SenderColorRole, "senderColor" },
        { SenderAvatarIdRole, "senderAvatarId" },
        { PinnedRole, "pinned" },
        { EditedRole, "edited" },
        { TtlRole, "ttl" },
        { ReplyRole, "reply" },
        { ReplyAuthorRole, "replyAuthor" },
        { ReplyTextRole, "replyText" },
        { ReplyMessageIdRole, "replyMessageId" },
        { TypeNameRole, "typeName" },
        { ContentViewRole, "contentView" },
        { MetadataRole, "metadata" },
    };
}

void MessagesListModel::setAuthors(ContactListState contactList, UserState user)
{
    // Has to be worked out before the moves below overwrite the old values. These are stored even
    // when there are no rows yet, so that rows added later use them.
    const bool changed = !(contactList == _contactList) || !(user == _user);
    _contactList = std::move(contactList);
    _user = std::move(user);
    if (!changed || _rows.empty())
        return;
    for (std::size_t row = 0; row < _rows.size(); ++row) {
        if (_rows[row].message->type == MessageType::QUOTE) {
            const QModelIndex at = index(int(row));
            Q_EMIT dataChanged(at, at, { ReplyAuthorRole, ContentViewRole });
        }
        // A forward names its author by alias too.
        if (_rows[row].message->type == MessageType::FORWARD) {
            const QModelIndex at = index(int(row));
            Q_EMIT dataChanged(at, at, { ContentViewRole });
        }
    }
}

// Compares what the view would see and not the raw fields. Both entries are evaluated with the
// same contacts and user, so a difference comes from the entries alone.
QList<int> MessagesListModel::changedRoles(const MessageEntry &before,
                                           const MessageEntry &after) const
{
    QList<int> roles;
    for (int role = kFirstRole; role <= kLastRole; ++role) {
        if (valueOf(before, role) != valueOf(after, role))
            roles << role;
    }
    return roles;
}

// First drops the rows whose ids are gone, then walks the wanted order from the top, updating,
// inserting or removing at each position. An id identifies a row throughout, so each may occur
// only once in the list.
void MessagesListModel::setEntries(const std::vector<MessageEntry> &oldestFirst)
{
    const int countBefore = count();
    std::vector<const MessageEntry *> next;
    // Holds pointers into oldestFirst to avoid copying every entry; they are needed only during
    // this call.
    next.reserve(oldestFirst.size());
    for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it)
        next.push_back(&*it);

    QSet<QString> nextIds;
    nextIds.reserve(qsizetype(next.size()));
    for (const MessageEntry *entry : next)
        nextIds.insert(entry->id);

    // Rows that go, in runs from the end so that the rows before keep their numbers.
    for (int row = count() - 1; row >= 0;) {
        if (nextIds.contains(_rows[std::size_t(row)].id)) {
            --row;
            continue;
        }
        // With rows A, X, Y, B of which X and Y go, the scan keeps B, stretches the run from row 2
        // back to row 1, removes 1 to 2 in one step and continues at row 0.
        int first = row;
        while (first > 0 && !nextIds.contains(_rows[std::size_t(first - 1)].id))
            --first;
        beginRemoveRows({}, first, row);
        _rows.erase(_rows.begin() + first, _rows.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }

    // The ids now in _rows. The walk keeps this set in step with each insertion and removal, since
    // it tells a new row from one that sits further down.
    QSet<QString> present;
    present.reserve(qsizetype(_rows.size()));
    for (const MessageEntry &entry : _rows)
        present.insert(entry.id);

    std::size_t position = 0;
    while (position < next.size()) {
        const MessageEntry &wanted = *next[position];
        // Rows before position already match the wanted order; each pass extends that stretch or
        // removes the row standing in its way.
        if (position < _rows.size() && _rows[position].id == wanted.id) {
            MessageEntry &current = _rows[position];
            if (!(current == wanted)) {
                // Computed before the assignment, because current refers to the stored row and
                // would lose its old values.
                const QList<int> roles = changedRoles(current, wanted);
                current = wanted;
                // Entries can differ in something no role shows; the new one is then stored
                // without a signal.
                if (!roles.isEmpty()) {
                    const QModelIndex at = index(int(position));
                    Q_EMIT dataChanged(at, at, roles);
                }
            }
            ++position;
            continue;
        }
        if (!present.contains(wanted.id)) {
            // A run of new rows goes in at once.
            std::size_t end = position + 1;
            // The run ends at the first id that is still in the model, as that row is to be
            // reached and not inserted twice.
            while (end < next.size() && !present.contains(next[end]->id))
                ++end;
            beginInsertRows({}, int(position), int(end - 1));
            std::vector<MessageEntry> added;
            added.reserve(end - position);
            for (std::size_t i = position; i < end; ++i) {
                added.push_back(*next[i]);
                present.insert(next[i]->id);
            }
            _rows.insert(_rows.begin() + qsizetype(position),
                         std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
            endInsertRows();
            position = end;
            continue;
        }
        // The row here moved further down: it goes, and comes back at its new place.
        beginRemoveRows({}, int(position), int(position));
        // Dropping the id makes the entry count as new when its place comes up. Going from A, B, C
        // to C, A, B removes A, then B, matches C and inserts A and B together at rows 1 to 2. The
        // id has to be read before the erase.
        present.remove(_rows[position].id);
        _rows.erase(_rows.begin() + qsizetype(position));
        endRemoveRows();
    }
    // The first next.size() rows now match, so whatever lies beyond them is surplus.
    if (_rows.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(_rows.size() - 1));
        _rows.erase(_rows.begin() + qsizetype(next.size()), _rows.end());
        endRemoveRows();
    }
    // Comes after the last change of rows, since any insertion or removal shifts the numbers
    // behind it. Until then rowOfMessage() answers from the earlier layout.
    reindex();
    // Compared with the count at the start, so a swap of one message for another emits no
    // countChanged().
    if (count() != countBefore)
        Q_EMIT countChanged();
}

void MessagesListModel::reindex()
{
    _rowById.clear();
    _rowById.reserve(qsizetype(_rows.size()));
    for (std::size_t row = 0; row < _rows.size(); ++row)
        _rowById.insert(_rows[row].id, int(row));
}

// Gives -1 for an id that has no row.
int MessagesListModel::rowOfMessage(const QString &id) const
{
    return _rowById.value(id, -1);
}

} // namespace vx
