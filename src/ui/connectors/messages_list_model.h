#pragma once

#include "ui/connectors/message_entries.h"

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vx {

// The rows of the open chat, newest first (row 0 is the newest, drawn at the bottom of a
// bottom-to-top list). A new set of rows reaches the view as row diffs keyed by id: removals,
// insertions and the changed roles of the rows that stay, never a reset.
class MessagesListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation connector")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        KindRole,
        ContentRole,
        TimeRole,
        StatusRole,
        ShapeRole,
        MineRole,
        ShowAvatarRole,
        ShowAliasRole,
        SenderIdRole,
        SenderAliasRole,
        SenderColorRole,
        SenderAvatarIdRole,
        PinnedRole,
        EditedRole,
        TtlRole,
        ReplyRole,
        ReplyAuthorRole,
        ReplyTextRole,
        ReplyMessageIdRole,
        TypeNameRole,
        // What a row shows in place of the text bubble (message_contents.h).
        ContentViewRole,
        // The metadata as JSON text, for the media, file and voice contents.
        MetadataRole,
    };
    Q_ENUM(Role)

    explicit MessagesListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(_rows.size()); }
    const MessageEntry &entryAt(int row) const { return _rows.at(std::size_t(row)); }
    // The rows oldest first, as built.
    void setEntries(const std::vector<MessageEntry> &oldestFirst);
    // Authors of quotes are looked up here.
    void setAuthors(ContactListState contactList, UserState user);

    // The row of the message among the rows shown; -1 when it is not there.
    Q_INVOKABLE int rowOfMessage(const QString &id) const;
    Q_INVOKABLE QString entryIdAt(int row) const
    {
        return row >= 0 && row < count() ? _rows[std::size_t(row)].id : QString();
    }
    // The row of the new-messages divider; -1 without one.
    Q_INVOKABLE int dividerRow() const { return rowOfMessage(kNewMessagesEntryId); }

Q_SIGNALS:
    void countChanged();

private:
    QVariant valueOf(const MessageEntry &entry, int role) const;
    QList<int> changedRoles(const MessageEntry &before, const MessageEntry &after) const;
    void reindex();

    // Newest first.
    std::vector<MessageEntry> _rows;
    QHash<QString, int> _rowById;
    ContactListState _contactList;
    UserState _user;
};

} // namespace vx
