#pragma once

#include "actions/groups/group_creation_actions.h"
#include "actions/groups/group_leave_actions.h"
#include "actions/groups/group_role_actions.h"
#include "model/dto/chat_do.h"
#include "redux/state/common_state.h"
#include "redux/state/user_state.h"
#include "ui/connectors/contact_selector_connectors.h"
#include "ui/connectors/group_members.h"
#include "ui/connectors/profile_connectors.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vx {

// The operations on one group that its screens may call, each bound to that group. The group
// profile fills all of them; a leave entry elsewhere only `leave` (and `delete`).
struct GroupEditorActions
{
    std::function<QCoro::Task<>(QStringList ids)> addMembers;
    std::function<QCoro::Task<>(QStringList ids)> deleteInvites;
    std::function<QCoro::Task<>(QString serverId, std::function<void()> onSuccess)> inviteContact;
    std::function<void()> deleteGroup;
    std::function<void(ChatDO model, std::function<void(std::optional<QString> avatarId)>)> update;
    std::function<void(std::function<void(ContactState)> onSuccess, std::function<void()> onError)>
        updateInfo;
    std::function<void(std::function<void()> onComplete)> deleteAvatar;
    // Keeps the history unless told otherwise, wherever it is called.
    std::function<void(bool saveHistory)> leave;
    std::function<void(QStringList ids)> deleteMembers;
    std::function<void(QStringList ids)> addModerators;
    std::function<void(QStringList ids)> deleteModerators;
    std::function<void(QString serverId)> delegateOwner;
    std::function<void(QStringList ids)> loadTemporaryContacts;

    void leaveGroup() const
    {
        if (leave)
            leave(true);
    }
    // The names of the members that are set, in the order above.
    QStringList filledMembers() const;
};

// The bundle of the group profile: every member dispatching its action for `group` (its server
// id) through `dispatch` (see ActionDispatch).
template<typename Dispatch>
GroupEditorActions fillGroupEditorActions(Dispatch dispatch, ContactState group)
{
    const QString id = group.serverId;
    GroupEditorActions a;
    a.addMembers = [dispatch, id](QStringList ids) {
        AddGroupMemberAction action;
        action.groupId = id;
        action.members = ids;
        return dispatch.wait(std::move(action));
    };
    a.deleteInvites = [dispatch, id](QStringList ids) {
        return dispatch.wait(DeleteInvitesAction({ .groupId = id, .ids = ids }));
    };
    a.inviteContact = [dispatch](QString serverId, std::function<void()> onSuccess) {
        return dispatch.wait(InviteContactAction({ .id = serverId, .onSuccess = onSuccess }));
    };
    a.deleteGroup = [dispatch, group] {
        dispatch(DeleteGroupAction({ .group = group }));
    };
    a.update = [dispatch](ChatDO model, std::function<void(std::optional<QString>)> callback) {
        dispatch(UpdateGroupAction({ .chat = model, .callback = callback }));
    };
    a.updateInfo = [dispatch, id](std::function<void(ContactState)> onSuccess,
                                  std::function<void()> onError) {
        dispatch(
            UpdateGroupInfoAction({ .groupId = id, .onSuccess = onSuccess, .onFailure = onError }));
    };
    a.deleteAvatar = [dispatch, id](std::function<void()> onComplete) {
        dispatch(DeleteAvatarAction({ .groupId = id, .callback = onComplete }));
    };
    a.leave = [dispatch, group](bool saveHistory) {
        dispatch(LeaveGroupAction({ .group = group, .saveHistory = saveHistory }));
    };
    a.deleteMembers = [dispatch, id](QStringList ids) {
        dispatch(DeleteMembersAction({ .groupId = id, .ids = ids }));
    };
    a.addModerators = [dispatch, id](QStringList ids) {
        dispatch(AddModeratorsAction({ .groupId = id, .ids = ids }));
    };
    a.deleteModerators = [dispatch, id](QStringList ids) {
        dispatch(DeleteModeratorsAction({ .groupId = id, .ids = ids }));
    };
    a.delegateOwner = [dispatch, id](QString serverId) {
        dispatch(DelegateOwnerAction({ .groupId = id, .serverId = serverId }));
    };
    a.loadTemporaryContacts = [dispatch](QStringList ids) {
        dispatch(LoadTemporaryContactAction({ .ids = ids }));
    };
    return a;
}

// What leaving the group profile sends. A plain member's name and picture stay on this device;
// the owner's and the moderators' go to the service. The name shown locally and the message
// lifetime are stored here even when the service refuses the rest.
struct GroupSaveInputs
{
    std::optional<MemberType> own;
    bool isMember = false;
    bool hasChanges = false;
    QString storedAlias;
    QString alias;
    std::optional<QByteArray> storedAvatar;
    // The picture shown now (none after a removal).
    std::optional<QByteArray> avatar;
    bool isDeleted = false;
    std::optional<qint64> storedLifetime;
    qint64 lifetime = 0;
};
struct GroupSavePlan
{
    bool deleteAvatarOnServer = false;
    bool updateOnServer = false;
    // The local entry (name, picture, lifetime) is written at once.
    bool updateLocally = false;
    // The lifetime alone is stored at once, before anything goes to the service.
    bool storeLifetime = false;
    // What goes out: the stored name for an emptied field.
    QString alias;
    std::optional<QByteArray> avatar;
    bool operator==(const GroupSavePlan &) const = default;
};
GroupSavePlan groupSavePlan(const GroupSaveInputs &in);

// The rows of the group profile between its header and its tabs.
namespace group_rows {
inline const QString kAccept = QStringLiteral("acceptInvite");
inline const QString kReject = QStringLiteral("rejectInvite");
inline const QString kLeave = QStringLiteral("leave");
} // namespace group_rows
QList<ProfileRow> groupProfileRows(bool isInvite, bool isMember, bool expanded,
                                   bool hasCustomBackground, bool editable);

// What the group profile asks of the window beyond the contact profile's dialogs.
struct GroupProfileWindow
{
    // The members selector: persons who are neither members nor invited; `onSelected` only when
    // the person confirms a choice.
    std::function<void(SelectMembersParams)> selectMembers;
    std::function<void(std::function<void(bool saveHistory)> leave)> showLeaveGroup;
    // "/contactProfile" for a member.
    std::function<void(ContactState)> openContactProfile;
    // Back to the split view (the group was deleted), and the profile's own route away.
    std::function<void()> backToSplitView;
    std::function<void()> close;
};

// The profile of a group: header edits, the chat-settings rows, the members with their menus
// and the tabs. Edits wait and are saved when the profile is left, however it is left.
class GroupProfileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the group profile's connector")
    Q_PROPERTY(vx::ProfileHeaderState *header READ header CONSTANT)
    Q_PROPERTY(vx::ProfileTabs *tabs READ tabs CONSTANT)
    // A ListView model (a QObject to QML's tools).
    Q_PROPERTY(QObject *members READ membersObject CONSTANT)
    Q_PROPERTY(bool hasEntity READ hasEntity NOTIFY changed)
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString visualId READ visualId NOTIFY changed)
    Q_PROPERTY(QString info READ info NOTIFY changed)
    Q_PROPERTY(bool editable READ isEditable NOTIFY changed)
    Q_PROPERTY(bool hasNotifications READ hasNotifications NOTIFY changed)
    Q_PROPERTY(bool muteToggling READ muteToggling NOTIFY changed)
    Q_PROPERTY(bool settingsExpanded READ settingsExpanded NOTIFY changed)
    Q_PROPERTY(bool hasCustomBackground READ hasCustomBackground NOTIFY changed)
    Q_PROPERTY(QString lifetimeValue READ lifetimeValue NOTIFY changed)
    Q_PROPERTY(QString leaveText READ leaveText NOTIFY changed)
    Q_PROPERTY(bool accepting READ accepting NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY changed)
    Q_PROPERTY(QVariantList bottomButtons READ bottomButtons NOTIFY changed)
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY tabTitlesChanged)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
public:
    struct Inputs
    {
        ContactListActions actions;
        GroupEditorActions editor;
        ContactProfileCallbacks callbacks;
        std::shared_ptr<ProfileDialogs> dialogs;
        GroupProfileWindow window;
        std::shared_ptr<AvatarRestoreSource> restore;
        std::shared_ptr<ProfileImagePicker> images;
        QString databaseDirectory;
        std::function<void()> updateConversationState;
        std::function<void(MessagesSearchParams)> openMessagesSearch;
        std::function<double()> windowRatio;
    };
    struct Entity
    {
        std::optional<ContactState> group;
        QList<ContactState> members;
        bool isMember = false;
        UserState user;
        ContactListState contactList;
        ConnectionStatus connectionStatus = ConnectionStatus::CONNECTED;
    };

    GroupProfileState(Entity entity, Inputs inputs, QObject *parent = nullptr);

    // Loads the group's info (a member) or the unknown members (anyone else).
    void start();
    void update(Entity entity);

    ProfileHeaderState *header() const { return _header; }
    ProfileTabs *tabs() const { return _tabs; }
    GroupMembersModel *membersModel() const { return _members; }
    QObject *membersObject() const { return _members; }
    bool hasEntity() const { return _entity.group.has_value(); }
    QString alias() const { return _alias; }
    std::optional<QByteArray> avatar() const;
    QString visualId() const { return _groupId; }
    QString info() const;
    bool isLoaded() const { return _isLoaded; }
    bool isExisting() const { return _isExisting; }
    bool isEditable() const { return profileHeaderActions().has_value(); }
    bool isInvite() const;
    bool isNewInvite() const;
    std::optional<MemberType> userStatus() const;
    std::optional<ProfileHeaderActions> profileHeaderActions() const;
    bool hasNotifications() const;
    bool muteToggling() const { return _isMuteToggling; }
    bool settingsExpanded() const { return _isSettingsExpanded; }
    bool hasCustomBackground() const;
    QString lifetimeValue() const { return lifetimeRowValue(_lifetime); }
    qint64 durationInSeconds() const { return lifetimeSeconds(_lifetime); }
    bool hasChanges() const { return _hasChanges; }
    bool isInviting() const { return _isInviting; }
    bool accepting() const { return _isAccepting; }
    QString leaveText() const;
    QList<ProfileRow> rows() const;
    QVariantList rowsForView() const;
    QVariantList bottomButtons() const;
    QStringList tabTitles() const;
    int currentTab() const { return _currentTab; }
    // The menu entries of a member (by its row key) as ids.
    QStringList memberActions(const QString &key) const;

    // The bar takes its colour and title once the page has scrolled past the header's top.
    Q_INVOKABLE static bool isAppBarCollapsed(double offset) { return offset > 144; }
    Q_INVOKABLE void selectTab(int index);
    // Maps of `command`, `icon` and `title`.
    Q_INVOKABLE QVariantList memberMenu(const QString &key) const;
    // `longPress`: the hold that "Change owner" needs.
    Q_INVOKABLE void runMemberAction(const QString &key, const QString &command,
                                     bool longPress = false);
    Q_INVOKABLE void inviteToChat();
    Q_INVOKABLE void setNotifications(bool on);
    Q_INVOKABLE void expandSettings();
    Q_INVOKABLE void showLifetimePicker();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void setBackground();
    Q_INVOKABLE void deleteBackground();
    Q_INVOKABLE void leaveOrRemove();
    Q_INVOKABLE void acceptInvite();
    Q_INVOKABLE void rejectInvite();
    Q_INVOKABLE void runBottomButton(const QString &command);
    Q_INVOKABLE void copyId();

    void onChangeAlias(QString alias);
    void onChangeAvatar(std::optional<QByteArray> avatar, std::optional<QString> avatarId,
                        bool isDeleted, bool isRestored);
    // The picker's accepted lifetime.
    void setLifetime(qint64 seconds);
    void clearHistoryHandler(bool clearAll);
    void onMembersSelected(QList<ContactState> chosen);
    // Sends the waiting edits once.
    void saveProfile();

Q_SIGNALS:
    void changed();
    void tabTitlesChanged();
    void currentTabChanged();

private:
    void loadGroupInfo();
    void loadTempContacts(const QStringList &ids);
    void resetModel();
    void rebuildMembers();
    void refreshHeader();
    void setTabCount();
    std::optional<qint64> storedLifetime() const;
    void localUpdate(const GroupSavePlan &plan, std::optional<QString> avatarId);
    const ContactState *memberByKey(const QString &key) const;

    Entity _entity;
    Inputs _inputs;
    QString _groupId;
    ProfileHeaderState *_header = nullptr;
    ProfileTabs *_tabs = nullptr;
    GroupMembersModel *_members = nullptr;
    std::optional<ProfileHeaderActions> _headerActions;
    QString _alias;
    std::optional<QByteArray> _modelAvatar;
    std::optional<QString> _editedAvatarId;
    bool _isDeleted = false;
    bool _isRestored = false;
    bool _isLoaded = false;
    bool _isExisting = false;
    bool _hasChanges = false;
    bool _isInviting = false;
    bool _isAccepting = false;
    bool _isMuteToggling = false;
    bool _isSettingsExpanded = false;
    LifetimePeriod _lifetime { 0, 0, 0 };
    int _tabCount = 0;
    int _currentTab = 0;
    // Row keys to member index.
    QHash<QString, int> _keys;
};

struct GroupProfileViewModel
{
    UserState user;
    ContactListState contactList;
    CommonState common;
    bool operator==(const GroupProfileViewModel &) const = default;
};

// "/groupProfile": the profile of the route's group, followed in the contact list.
class GroupProfileConnector : public VX_CONNECTOR(GroupProfileViewModel), public NavigatorObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(vx::GroupProfileState *profile READ profile CONSTANT)
public:
    using Dependencies = GroupProfileState::Inputs;
    // The program's store callbacks, dialogs and directories for the group.
    static Dependencies programDependencies(AppStore *store, Navigator *root,
                                            const ContactState &group);

    GroupProfileConnector(AppStore *store, ProfileParams params, Navigator *nested, quint64 routeId,
                          Dependencies dependencies, QObject *parent = nullptr);
    ~GroupProfileConnector() override;

    GroupProfileState *profile() const { return _profile; }
    GroupProfileState::Entity entity() const;
    Q_INVOKABLE void close();

    void didPush(const Route &route, const Route *previous) override;
    void didPop(const Route &route, const Route *previous) override;
    void didRemove(const Route &route, const Route *previous) override;
    void didReplace(const Route *, const Route *) override { }

protected:
    GroupProfileViewModel factory(const AppState &state) const override;

private:
    ProfileParams _params;
    QPointer<Navigator> _nested;
    quint64 _routeId = 0;
    GroupProfileState *_profile = nullptr;
};

} // namespace vx
