#pragma once

#include "model/dto/file_data.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/keyed_list_model.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

// The chats the forward and share selectors offer: every person, and the groups that list the
// user among their members.
QList<ContactState> activeChatCandidates(const ContactList &all, const UserState &user);
// The send-link selector: every person and group.
QList<ContactState> sendLinkCandidates(const ContactList &all);
// The members selector: persons not in `presentIds`.
QList<ContactState> membersCandidates(const ContactList &all, const QStringList &presentIds);
// By last activity, most recent first (none counts as 0), or by name in lower case.
QList<ContactState> sortedContacts(QList<ContactState> contacts, bool byActivity);
// The contacts whose name contains the search text in any case.
QList<ContactState> filteredContacts(const QList<ContactState> &contacts, const QString &search);

inline const QString kSortContactsByActivity = QStringLiteral("_sortContactsByActivity");
inline const QString kForwardAuthorsAlias = QStringLiteral("_forwardAuthorsAlias");
inline constexpr int kMaxCommentLength = 4096;

struct SendLinkParams
{
    std::optional<QStringList> channelIds;
    std::optional<QStringList> contactIds;
};

struct SelectMembersParams
{
    QStringList presentIds;
    std::function<void(QList<ContactState>)> onSelected;
    // How many may be chosen at most; none for no limit.
    std::optional<int> maxCount;
    // The extra row above the contacts that copies the call's guest link: it starts the copy
    // and is called back once the link is on the clipboard. None: no such row.
    std::function<void(std::function<void()>)> copyGuestLink;
};

// What a selector sends, and where it goes afterwards.
class ContactSelectorActions
{
public:
    virtual ~ContactSelectorActions() = default;

    virtual void updateSetting(QString key, Json value) = 0;
    virtual void forward(QList<ContactState> receivers, QList<MessageState> messages,
                         bool hideSender)
        = 0;
    virtual void share(std::optional<QList<FileData>> files, std::optional<QString> text,
                       QList<ContactState> receivers)
        = 0;
    // `onDone` runs after the last link message.
    virtual void sendLinks(QList<ContactState> receivers, std::optional<QStringList> channelIds,
                           std::optional<QStringList> contactIds, std::function<void()> onDone)
        = 0;
    virtual void openChat(ContactState chat) = 0;
    // Pops the root navigator back to the split view.
    virtual void backToSplitView() = 0;
};

std::shared_ptr<ContactSelectorActions> dispatchingSelectorActions(AppStore *store);

struct ContactSelectorViewModel
{
    UserState user;
    ContactList contacts;
    SettingsState settings;
    // The candidate list follows the contact list, and the check box the stored setting.
    bool operator==(const ContactSelectorViewModel &) const = default;
};

// One contact row of a selector.
struct SelectorRow
{
    QString id;
    QString alias;
    quint32 color = 0;
    bool group = false;
    bool selected = false;
    // A person no more can be added (the limit is reached).
    bool enabled = true;
    bool operator==(const SelectorRow &) const = default;
};

struct SelectorRowTraits
{
    enum Role {
        IdRole = Qt::UserRole + 1,
        AliasRole,
        ColorRole,
        GroupRole,
        SelectedRole,
        EnabledRole
    };
    static QString key(const SelectorRow &row) { return row.id; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const SelectorRow &row, int role);
    static QList<int> changedRoles(const SelectorRow &before, const SelectorRow &after);
};

using SelectorRowsModel = KeyedListModel<SelectorRow, SelectorRowTraits>;

// The dialog that picks chats or people: forward messages, share a text or files, add members,
// send links. A searchable, sortable list with multiple choice, in the order of choosing; the
// confirm button calls the kind's action and closes the dialog at once.
class ContactSelectorConnector : public VX_CONNECTOR(ContactSelectorViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the opener of the selector")
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString searchHint READ searchHint CONSTANT)
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(bool sortByActivity READ sortByActivity NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hideSender READ hideSender NOTIFY changed)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY changed)
    Q_PROPERTY(bool offersGuestLink READ offersGuestLink CONSTANT)
    Q_PROPERTY(bool guestLinkCopied READ guestLinkCopied NOTIFY changed)
public:
    enum class Kind { Forward, Share, Members, SendLink };
    Q_ENUM(Kind)

    struct Params
    {
        Kind kind = Kind::Forward;
        QList<MessageState> messages;
        std::optional<QString> text;
        std::optional<QList<FileData>> files;
        SendLinkParams sendLink;
        SelectMembersParams members;
    };

    ContactSelectorConnector(AppStore *store, std::shared_ptr<ContactSelectorActions> actions,
                             Params params, QObject *parent = nullptr);

    Kind kind() const { return _params.kind; }
    int kindValue() const { return int(_params.kind); }
    QString title() const;
    QString searchHint() const;
    QString buttonText() const;
    QAbstractItemModel *rows() { return &_rows; }
    QObject *rowsObject() { return &_rows; }
    const SelectorRowsModel &rowsModel() const { return _rows; }
    // The candidates the kind offers, before search and sort.
    QList<ContactState> candidates() const;
    QString searchText() const { return _search; }
    void setSearchText(const QString &text);
    bool sortByActivity() const;
    int selectedCount() const { return int(_selected.size()); }
    const QList<ContactState> &selected() const { return _selected; }
    bool canConfirm() const;
    bool loading() const { return _loading; }
    bool hideSender() const;
    QString comment() const { return _comment; }
    // Longer than 4096 characters is cut to the first 4096.
    void setComment(const QString &text);
    bool offersGuestLink() const { return bool(_params.members.copyGuestLink); }
    bool guestLinkCopied() const { return _guestLinkCopied; }

    // Adds the contact, or removes it when chosen; a person past the limit is not added.
    Q_INVOKABLE void toggle(const QString &id);
    Q_INVOKABLE void toggleSort();
    Q_INVOKABLE void toggleHideSender();
    // Sends and asks the dialog to close; false when the button is off.
    Q_INVOKABLE bool confirm();
    // Copies the guest link, once per showing of the selector: a copy that failed can be tried
    // again.
    Q_INVOKABLE void copyGuestLink();

Q_SIGNALS:
    void changed();
    void closeRequested();

protected:
    ContactSelectorViewModel factory(const AppState &state) const override;
    bool compute(bool force) override;

private:
    void refresh();

    std::shared_ptr<ContactSelectorActions> _actions;
    Params _params;
    SelectorRowsModel _rows;
    QString _search;
    QString _comment;
    QList<ContactState> _selected;
    bool _loading = false;
    bool _guestLinkCopied = false;
};

// Opens a selector as a dialog on the window's navigator; the dialog owns the connector.
void openContactSelector(AppStore *store, ContactSelectorConnector::Params params);

} // namespace vx
