#pragma once

#include "actions/messages/message_list_actions.h"
#include "router/navigator.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/profile_connectors.h"
#include "ui/connectors/search_results.h"
#include "ui/elements/contact_avatar.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

class RowAvatars;

// The search of one chat: every stored message of the chat is loaded once, oldest first, and
// the messages whose text holds the typed text (case-folded on both sides, as the database's
// search does) are listed as rows of their authors. Matching runs off the event loop; a match
// for a text typed over since is dropped. A pick hands the message to the opener and closes.
class MessagesSearchState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the in-chat search's connector")
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QObject *results READ resultsObject CONSTANT)
public:
    static constexpr int kMaxLength = 50;
    using Loader = std::function<void(QString chatId, MessagesCallback onResult)>;
    struct Inputs
    {
        MessagesSearchParams params;
        Loader loadChatMessages;
        // Takes the screen's route off its navigator.
        std::function<void()> close;
    };

    explicit MessagesSearchState(Inputs inputs, QObject *parent = nullptr);
    ~MessagesSearchState() override;

    // What the rows are drawn with.
    void setContext(UserState user, ContactList contacts, QString language);
    // Loads the chat's messages (once).
    void start();

    QString searchText() const { return _searchText; }
    bool loading() const { return _loading; }
    int count() const { return _results->rowCount(); }
    QObject *resultsObject() const { return _results; }
    const SearchResultsModel &results() const { return *_results; }
    // The loaded messages, oldest first.
    const QList<MessageState> &items() const { return _items; }

    // The field's text changed: it is searched for in lower case, blanks kept.
    Q_INVOKABLE void setText(const QString &text);
    // A tap on the result at `row`.
    Q_INVOKABLE void openResult(int row);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void searchTextChanged();
    void loadingChanged();
    void countChanged();

private:
    void filter();

    Inputs _inputs;
    SearchResultsModel *_results;
    std::shared_ptr<const SearchRowContext> _context;
    QList<MessageState> _items;
    // The items' contents case-folded, in the items' order.
    std::shared_ptr<const QStringList> _folded;
    QString _searchText;
    bool _loading = false;
    bool _started = false;
    quint64 _request = 0;
};

struct MessagesSearchViewModel
{
    UserState user;
    ContactListState contactList;
    QString language;

    // The screen keeps what its first build gave it.
    bool operator==(const MessagesSearchViewModel &) const { return true; }
};

// "/messagesSearch" of the right panel: the in-chat search of the route's chat.
class MessagesSearchConnector : public VX_CONNECTOR(MessagesSearchViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(vx::MessagesSearchState *search READ search CONSTANT)
    Q_PROPERTY(QString chatId READ chatId CONSTANT)
public:
    // LoadMessagesListAction with the chat's id as its only condition.
    static MessagesSearchState::Loader programLoader(AppStore *store);

    MessagesSearchConnector(AppStore *store, MessagesSearchParams params, Navigator *nested,
                            quint64 routeId, MessagesSearchState::Loader loader,
                            QObject *parent = nullptr);
    ~MessagesSearchConnector() override;

    MessagesSearchState *search() const { return _search; }
    QString chatId() const { return _chatId; }
    Q_INVOKABLE vx::ContactAvatarState *avatarOf(const QString &serverId);

protected:
    MessagesSearchViewModel factory(const AppState &state) const override;

private:
    QString _chatId;
    MessagesSearchState *_search;
    std::unique_ptr<RowAvatars> _avatars;
};

} // namespace vx
