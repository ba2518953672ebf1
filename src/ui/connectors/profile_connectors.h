#pragma once

#include "redux/state/common_state.h"
#include "redux/state/contact_list_state.h"
#include "router/navigator.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/contact_list_actions.h"
#include "ui/connectors/profile_frame.h"
#include "ui/connectors/profile_header_state.h"
#include "ui/dialogs/dialog_states.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

// The argument of "/contactProfile" and "/groupProfile": the contact to show and, from the open
// conversation of that chat, what redraws its background after a change.
struct ProfileParams
{
    ContactState contact;
    std::function<void()> updateConversationState;
};

// The argument of "/messagesSearch" from a profile: the chat to search and what a chosen message
// does.
struct MessagesSearchParams
{
    QString chatId;
    std::function<void(MessageState)> onMessageSelected;
};

// The store's callbacks of the contact profiles besides the list bundle.
struct ContactProfileCallbacks
{
    using OnMessages = std::function<void(std::optional<QList<MessageState>>)>;
    // LoadTemporaryContactAction.
    std::function<void(QStringList ids)> loadTemporaryContact;
    // ActualizeContactPersonalIdAction.
    std::function<void(QString serverId)> actualizePersonalId;
    // LoadContactMediaMessagesAction.
    std::function<void(QString chatId, MessageType type, bool includeQuoted, OnMessages)>
        loadMediaMessages;
    // LoadContactMessagesWithLinksAction.
    std::function<void(QString chatId, OnMessages)> loadMessagesWithLinks;
    // LoadMediaContentAction for a message.
    std::function<void(MessageState, std::function<void()> onSuccess,
                       std::function<void()> onNotFound)>
        loadMediaContent;
    // SelectContactAction for the message's chat, at the message.
    std::function<void(MessageState)> goToMessage;
    // UpdateClearHistoryDurationAction.
    std::function<void(QString chatId, std::optional<qint64> duration)> updateClearHistoryDuration;
    // MarkContentExpiredAction.
    std::function<void(MessageState)> markContentExpired;
};
ContactProfileCallbacks dispatchingContactProfileCallbacks(AppStore *store);

// Which rows the contact profile shows between its header and its tabs, and how they make cards.
struct ProfileRow
{
    QString row;
    bool isFirst = false;
    bool isLast = false;
    bool operator==(const ProfileRow &) const = default;
};
namespace profile_rows {
inline const QString kId = QStringLiteral("id");
inline const QString kNotifications = QStringLiteral("notifications");
inline const QString kAllChatSettings = QStringLiteral("allChatSettings");
inline const QString kSetBackground = QStringLiteral("setBackground");
inline const QString kDeleteBackground = QStringLiteral("deleteBackground");
inline const QString kLifetime = QStringLiteral("lifetime");
inline const QString kClearHistory = QStringLiteral("clearHistory");
inline const QString kBlock = QStringLiteral("block");
} // namespace profile_rows
QList<ProfileRow> contactProfileRows(bool editable, bool blocked, bool expanded,
                                     bool hasCustomBackground);

// What a call from a profile meets before it starts: the toast that stops it, or none.
std::optional<QString> callBlocker(ConnectionStatus status, bool callManagerFree,
                                   bool micAvailable);

// The file of a chat's own background in the data directory.
QString chatBackgroundPath(const QString &databaseDirectory, const QString &chatId);

// The profile of a person: header edits, the chat-settings rows, the tabs and the commands.
// Edits wait in the profile and are saved when it is left (popped, or covered by another page):
// once per edit, one save after another.
class ContactProfileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the contact profile's connector")
    Q_PROPERTY(vx::ProfileHeaderState *header READ header CONSTANT)
    Q_PROPERTY(vx::ProfileTabs *tabs READ tabs CONSTANT)
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString visualId READ visualId NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool editable READ isEditable NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool hasNotifications READ hasNotifications NOTIFY changed)
    Q_PROPERTY(bool muteToggling READ muteToggling NOTIFY changed)
    Q_PROPERTY(bool settingsExpanded READ settingsExpanded NOTIFY changed)
    Q_PROPERTY(bool hasCustomBackground READ hasCustomBackground NOTIFY changed)
    Q_PROPERTY(QString lifetimeValue READ lifetimeValue NOTIFY changed)
    // Maps of `row`, `isFirst` and `isLast`.
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY changed)
    // Maps of `command` and `icon`.
    Q_PROPERTY(QVariantList bottomButtons READ bottomButtons NOTIFY changed)
public:
    struct Inputs
    {
        ContactListActions actions;
        ContactProfileCallbacks callbacks;
        std::shared_ptr<ProfileDialogs> dialogs;
        std::shared_ptr<AvatarRestoreSource> restore;
        // The data directory (chat backgrounds); empty: none.
        QString databaseDirectory;
        std::function<void()> updateConversationState;
        // "/messagesSearch" on the profile's navigator; none: the connector's navigator.
        std::function<void(MessagesSearchParams)> openMessagesSearch;
        // Starts a call once the checks passed.
        std::function<void(ContactState, CallType)> startOutgoingCall;
        // Whether the call manager is free, and a microphone present.
        std::function<bool()> callManagerFree;
        std::function<bool()> micAvailable;
        // "/mediaViewer" with the avatar: its id, file name and bytes.
        std::function<void(QString, QString, QByteArray)> openMediaViewer;
        // The image editors; none: no picture can be chosen.
        std::shared_ptr<ProfileImagePicker> images;
        // The window's width and height, for the background's crop ratio.
        std::function<double()> windowRatio;
    };

    ContactProfileState(ContactState contact, CommonState common, Inputs inputs,
                        QObject *parent = nullptr);

    // Starts the profile: refreshes the personal id and the picture, loads the media tab.
    void start();
    // The store changed: the contact's current entry.
    void update(ContactState contact, CommonState common);

    ProfileHeaderState *header() const { return _header; }
    ProfileTabs *tabs() const { return _tabs; }
    const ContactState &contact() const { return _contact; }
    QString alias() const;
    std::optional<QByteArray> avatar() const;
    QString visualId() const { return _contact.personalId.value_or(_contact.serverId); }
    QString statusText() const;
    bool canEditEntity() const;
    bool isEditable() const { return canEditEntity() && _headerActions; }
    bool blocked() const { return _contact.type == ContactType::BLOCKED; }
    bool hasNotifications() const;
    bool muteToggling() const { return _isMuteToggling; }
    bool settingsExpanded() const { return _isSettingsExpanded; }
    bool hasCustomBackground() const;
    QString lifetimeValue() const { return lifetimeRowValue(_lifetime); }
    qint64 durationInSeconds() const { return lifetimeSeconds(_lifetime); }
    void setDurationInSeconds(std::optional<qint64> seconds);
    const LifetimePeriod &pickedPeriod() const { return _picked; }
    bool hasChanges() const { return _hasChanges; }
    QList<ProfileRow> rows() const;
    QVariantList rowsForView() const;
    // The bar takes its colour and title once the page has scrolled past the header's top.
    Q_INVOKABLE static bool isAppBarCollapsed(double offset) { return offset > 144; }
    QVariantList bottomButtons() const;

    // The header's reports.
    void onChangeAlias(QString alias);
    void onChangeAvatar(std::optional<QByteArray> avatar, std::optional<QString> avatarId,
                        bool isDeleted, bool isRestored);

    Q_INVOKABLE void setNotifications(bool on);
    Q_INVOKABLE void expandSettings();
    Q_INVOKABLE void showLifetimePicker();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void setBackground();
    Q_INVOKABLE void deleteBackground();
    // The edited picture becomes the chat's background file.
    void writeBackground(const QByteArray &bytes);
    Q_INVOKABLE void blockOrUnblock();
    Q_INVOKABLE void runBottomButton(const QString &command);
    Q_INVOKABLE void copyId();
    Q_INVOKABLE void shareId();

    // The lifetime picker's ends.
    void onLifetimePicked(QList<int> values);
    void onLifetimeAccepted();
    void onLifetimeCancelled();
    // `clearAll`: the whole history now; else the picked lifetime is applied.
    void clearHistoryHandler(bool clearAll);
    void startCall(CallType type);
    // Sends the waiting edits; a save while one runs follows it.
    QCoro::Task<> saveProfile();

Q_SIGNALS:
    void changed();

private:
    ProfileHeaderInputs headerInputs() const;
    QCoro::Task<> runSave();
    std::optional<qint64> storedLifetime() const;

    ContactState _contact;
    CommonState _common;
    Inputs _inputs;
    ProfileHeaderState *_header = nullptr;
    ProfileTabs *_tabs = nullptr;
    std::optional<ProfileHeaderActions> _headerActions;
    std::optional<QString> _editedAlias;
    std::optional<QByteArray> _editedAvatar;
    std::optional<QString> _editedAvatarId;
    bool _isDeleted = false;
    bool _isRestored = false;
    bool _hasChanges = false;
    bool _saving = false;
    bool _saveAgain = false;
    bool _isSettingsExpanded = false;
    bool _isMuteToggling = false;
    LifetimePeriod _lifetime { 0, 0, 0 };
    LifetimePeriod _picked { 0, 0, 0 };
};

// The profile of someone who is not (yet) a contact: an unknown user, a sent or a received
// invitation. It edits nothing; its buttons move the relation on.
class PureContactProfileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the contact profile's connector")
    Q_PROPERTY(vx::ProfileHeaderState *header READ header CONSTANT)
    Q_PROPERTY(QString visualId READ visualId NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool showsId READ showsId NOTIFY changed)
    // "invite", "removeInvite", "acceptInvite" and "reject", in order.
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(bool requestSent READ requestSent NOTIFY changed)
public:
    struct Inputs
    {
        ContactListActions actions;
        ContactProfileCallbacks callbacks;
        std::shared_ptr<ProfileDialogs> dialogs;
        // The avatars' cache directory; empty: none.
        QString avatarsDirectory;
        // Closes the profile.
        std::function<void()> close;
    };

    // `inList`: the contact list has the contact now.
    PureContactProfileState(ContactState contact, bool inList, Inputs inputs,
                            QObject *parent = nullptr);
    void start();
    void update(ContactState contact, bool inList);

    ProfileHeaderState *header() const { return _header; }
    bool hasEntity() const { return _wasLoaded || _inList; }
    bool isIncomingInvite() const;
    QString visualId() const { return _contact.personalId.value_or(_contact.serverId); }
    QString statusText() const;
    bool showsId() const { return !isIncomingInvite(); }
    QStringList buttons() const;
    bool requestSent() const { return _isRequestSent; }

    Q_INVOKABLE void press(const QString &button);
    Q_INVOKABLE void copyId();
    Q_INVOKABLE void shareId();

Q_SIGNALS:
    void changed();

private:
    ProfileHeaderInputs headerInputs() const;

    ContactState _contact;
    bool _inList = false;
    Inputs _inputs;
    ProfileHeaderState *_header = nullptr;
    bool _wasLoaded = false;
    bool _isRequestSent = false;
    std::optional<QByteArray> _cachedAvatar;
};

struct ContactProfileViewModel
{
    ContactListState contactList;
    CommonState common;
    bool operator==(const ContactProfileViewModel &) const = default;
};

// "/contactProfile": the profile of the route's contact, followed in the contact list. The
// route's contact decides the screen for the life of the route: an invitation or a temporary
// user gets the pending-contact profile, anyone else the contact profile.
class ContactProfileConnector : public VX_CONNECTOR(ContactProfileViewModel),
                                public NavigatorObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(bool pending READ pending CONSTANT)
    Q_PROPERTY(vx::ContactProfileState *profile READ profile CONSTANT)
    Q_PROPERTY(vx::PureContactProfileState *pendingProfile READ pendingProfile CONSTANT)
public:
    // What the contact profile takes, and the avatars' cache of the pending-contact profile.
    struct Dependencies : ContactProfileState::Inputs
    {
        QString avatarsDirectory;
    };
    // The program's store callbacks, dialogs and directories.
    static Dependencies programDependencies(AppStore *store, Navigator *root);

    ContactProfileConnector(AppStore *store, ProfileParams params, Navigator *nested,
                            quint64 routeId, Dependencies dependencies, QObject *parent = nullptr);
    ~ContactProfileConnector() override;

    // Whether a route's contact gets the pending-contact profile.
    static bool isPendingContact(const ContactState &contact);

    bool pending() const { return _pending; }
    ContactProfileState *profile() const { return _profile; }
    PureContactProfileState *pendingProfile() const { return _pendingProfile; }
    // The route's contact as the list has it now, else as the route brought it.
    ContactState resolvedContact() const;
    bool inList() const;
    // The back arrow: the profile's route goes.
    Q_INVOKABLE void close();

    void didPush(const Route &route, const Route *previous) override;
    void didPop(const Route &route, const Route *previous) override;
    void didRemove(const Route &route, const Route *previous) override;
    void didReplace(const Route *, const Route *) override { }

protected:
    ContactProfileViewModel factory(const AppState &state) const override;

private:
    void build();

    ProfileParams _params;
    QPointer<Navigator> _nested;
    quint64 _routeId = 0;
    bool _pending = false;
    ContactProfileState *_profile = nullptr;
    PureContactProfileState *_pendingProfile = nullptr;
};

// The block-or-remove question for a person: "Block" blocks and closes, "Remove" deletes the
// contact and its history and, once that succeeded, goes back to the split view.
class BlockUserDialogState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile that asks")
public:
    BlockUserDialogState(ContactState contact, ContactListActions actions,
                         std::function<void()> backToSplitView, QObject *parent = nullptr);
    Q_INVOKABLE void block();
    Q_INVOKABLE void remove();

private:
    ContactState _contact;
    ContactListActions _actions;
    std::function<void()> _backToSplitView;
};

// The leave question for a group: leave keeping the history, or leave and clear it.
class LeaveGroupDialogState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile that asks")
public:
    explicit LeaveGroupDialogState(std::function<void(bool saveHistory)> leave,
                                   QObject *parent = nullptr);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void leaveAndClear();

private:
    std::function<void(bool)> _leave;
};

// The requests of the two dialogs, for DialogService::showVxDialog.
DialogRequest blockUserRequest(BlockUserDialogState *state);
DialogRequest leaveGroupRequest(LeaveGroupDialogState *state);
// The two dialogs opened over the window; each state goes with its dialog.
void showBlockUserDialog(ContactState contact, ContactListActions actions,
                         std::function<void()> backToSplitView);
void showLeaveGroupDialog(std::function<void(bool saveHistory)> leave);

} // namespace vx
