#pragma once

#include "redux/state/contact_list_state.h"
#include "redux/state/message_state.h"
#include "redux/state/user_state.h"
#include "ui/connectors/keyed_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// The pinned-messages bar: one pinned message at a time, starting at the last of the set; a tap
// goes to it and moves back through the set, wrapping from the first to the last.
class PinnedMessagesBar : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation connector")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString currentId READ currentId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString mark READ mark NOTIFY changed)
public:
    explicit PinnedMessagesBar(QObject *parent = nullptr);

    // The chat's pinned set in the store's order; the shown message stays while it is in it.
    void setPinned(const MessageList &pinned, const QString &language = QStringLiteral("en"));
    int count() const { return int(_pinned.size()); }
    // The shown message: the one of `_currentId`, else the last (which becomes current).
    std::optional<MessageState> currentMessage() const;
    QString currentId() const;
    // "Pinned message", or with the count when there are several.
    QString title() const;
    // The current message's plain text.
    QString text() const;
    // The media mark of the current message's type ("Photo", "File", ...), or empty.
    QString mark() const;

    // A tap on the bar: with `needScroll` asks to go to the current message; then the one before
    // it becomes current.
    Q_INVOKABLE void tap(bool needScroll = true);
    // The pinned list unpinned a message: when it was the current one of several, the bar moves
    // on without scrolling the chat.
    Q_INVOKABLE void unpinned(const QString &id);
    // "Go to message" in the pinned list: that one becomes current, is gone to, and the bar moves
    // on.
    Q_INVOKABLE void goToFromList(const QString &id);

Q_SIGNALS:
    void changed();
    void goToMessage(const QString &id);

private:
    int indexOfCurrent() const;

    QList<MessageState> _pinned;
    QString _language;
    mutable QString _currentId;
};

// One row of the pinned list.
struct PinnedRow
{
    QString id;
    QString text;
    QString senderAlias;
    QString time;
    bool mine = false;
    bool operator==(const PinnedRow &) const = default;
};

struct PinnedRowTraits
{
    enum Role { IdRole = Qt::UserRole + 1, TextRole, SenderAliasRole, TimeRole, MineRole };
    static QString key(const PinnedRow &row) { return row.id; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const PinnedRow &row, int role);
    static QList<int> changedRoles(const PinnedRow &before, const PinnedRow &after);
};

using PinnedRowsModel = KeyedListModel<PinnedRow, PinnedRowTraits>;

// The pinned messages whose content contains the search text in any case; every one for an
// empty search.
QList<MessageState> filterPinned(const QList<MessageState> &pinned, const QString &search);

// The screen of all pinned messages: newest first, searchable; a message's menu offers Unpin and
// Go to message. Unpinning the last one closes the screen.
class PinnedMessagesList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation connector")
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    explicit PinnedMessagesList(QObject *parent = nullptr);

    void setPinned(const MessageList &pinned, const ContactListState &contacts,
                   const UserState &user);
    QAbstractItemModel *rows() { return &_rows; }
    QObject *rowsObject() { return &_rows; }
    const PinnedRowsModel &rowsModel() const { return _rows; }
    int count() const { return int(_rows.rows().size()); }
    QString searchText() const { return _search; }
    void setSearchText(const QString &text);
    bool searching() const { return _searching; }
    void setSearching(bool on);
    bool isOpen() const { return _open; }

    Q_INVOKABLE void show();
    Q_INVOKABLE void close();
    // The back button: ends a search first, then closes.
    Q_INVOKABLE void back();
    // The entries of a row's menu: Unpin and Go to message as { action, icon, title }.
    Q_INVOKABLE QVariantList menuOf(const QString &id) const;
    // Runs an entry of `menuOf`.
    Q_INVOKABLE void runMenu(int action, const QString &id);
    Q_INVOKABLE void unpin(const QString &id);
    Q_INVOKABLE void goTo(const QString &id);

Q_SIGNALS:
    void changed();
    void openChanged();
    void unpinRequested(const QString &id);
    void goToRequested(const QString &id);

private:
    void refresh();

    QList<MessageState> _pinned;
    ContactListState _contacts;
    UserState _user;
    PinnedRowsModel _rows;
    QString _search;
    bool _searching = false;
    bool _open = false;
};

} // namespace vx
