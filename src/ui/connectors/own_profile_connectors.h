#pragma once

#include "context/own_avatar_files.h"
#include "redux/state/common_state.h"
#include "redux/state/user_state.h"
#include "router/navigator.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/keyed_list_model.h"
#include "ui/connectors/profile_frame.h"
#include "ui/connectors/profile_header_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vx {

// One page of the own avatar carousel: a kept avatar, or the last page standing for none.
struct CarouselPage
{
    QString key;
    QByteArray bytes;
    bool isEmpty = false;
    bool operator==(const CarouselPage &) const = default;
};

struct CarouselPageTraits
{
    enum Roles { KeyRole = Qt::UserRole + 1, AvatarRole, IsEmptyRole };
    static QString key(const CarouselPage &page) { return page.key; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const CarouselPage &page, int role);
    static QList<int> changedRoles(const CarouselPage &a, const CarouselPage &b);
};

// The carousel's pages: each item, then the empty page.
class AvatarCarouselModel : public KeyedListModel<CarouselPage, CarouselPageTraits>
{
public:
    using KeyedListModel::KeyedListModel;
    void setItems(const QList<CarouselItemEntity> &items);
};

// What leaving the own profile sends.
struct OwnProfileSaveInputs
{
    bool hasChanges = false;
    // The chosen page's item; none: the empty page.
    std::optional<CarouselItemEntity> chosen;
    std::optional<QByteArray> accountAvatar;
    // The file of the account's avatar now (the kept one), for a deletion.
    std::optional<QString> accountAvatarPath;
    QString alias;
    QString accountAlias;
    // Where a new avatar's file goes once the service took it.
    QString newPath;
};
struct OwnProfileSavePlan
{
    std::optional<std::pair<QByteArray, QString>> upload;
    bool deleteAvatar = false;
    std::optional<QString> deletePath;
    std::optional<QString> alias;
    bool operator==(const OwnProfileSavePlan &) const = default;
};
OwnProfileSavePlan ownProfileSavePlan(const OwnProfileSaveInputs &in);

struct OwnProfileCallbacks
{
    std::function<void(QString alias)> updateAlias;
    // UploadUserAvatarAction: the service first; the file is written and the old ones go only
    // once it took the picture.
    std::function<void(QByteArray bytes, QString path)> uploadAvatar;
    // DeleteUserAvatarAction: the file goes only once the service deleted the avatar.
    std::function<void(std::optional<QString> path)> deleteAvatar;
};

// The own profile: the avatar carousel, the alias and the own id. Edits wait in memory (no file
// is written or deleted here) and go out when the profile is left.
class UserProfileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the own profile's connector")
    Q_PROPERTY(vx::ProfileHeaderState *header READ header CONSTANT)
    Q_PROPERTY(QObject *pages READ pagesObject CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString visualId READ visualId NOTIFY changed)
    Q_PROPERTY(QString info READ info NOTIFY changed)
    Q_PROPERTY(bool editable READ isEditable NOTIFY changed)
public:
    struct Inputs
    {
        OwnProfileCallbacks callbacks;
        // The data directory, once known; none: it is never known.
        std::function<QCoro::Task<std::optional<QString>>()> directory;
        // The kept avatars of a directory.
        std::function<QList<CarouselItemEntity>(QString directory)> avatarsOf;
        // A fresh avatar file name in the directory.
        std::function<QString(QString directory)> newFileName;
        std::shared_ptr<ProfileImagePicker> images;
    };

    UserProfileState(UserState user, CommonState common, bool invisible, Inputs inputs,
                     QObject *parent = nullptr);
    QCoro::Task<> start();
    void update(UserState user, CommonState common, bool invisible);

    ProfileHeaderState *header() const { return _header; }
    AvatarCarouselModel *pages() const { return _pages; }
    QObject *pagesObject() const { return _pages; }
    int selectedIndex() const { return _selected; }
    QString alias() const;
    QString visualId() const { return _user.personalId.value_or(_user.serverId); }
    QString info() const;
    bool isEditable() const { return _directory.has_value(); }
    bool hasChanges() const { return _hasChanges; }
    const QList<CarouselItemEntity> &items() const { return _items; }

    Q_INVOKABLE void selectPage(int index);
    // A double tap on a page with a picture: the viewer shows that picture.
    Q_INVOKABLE void openPage(int index) const;
    void onChangeAlias(QString alias);
    // A new picture (bytes), or the chosen one removed (none).
    void onChangeAvatar(std::optional<QByteArray> avatar);
    void save();

Q_SIGNALS:
    void changed();

private:
    void refresh();

    UserState _user;
    CommonState _common;
    bool _invisible = false;
    Inputs _inputs;
    ProfileHeaderState *_header = nullptr;
    AvatarCarouselModel *_pages = nullptr;
    std::optional<QString> _directory;
    QList<CarouselItemEntity> _items;
    // The kept file of the account's avatar at start.
    std::optional<QString> _keptPath;
    int _selected = 0;
    QString _editedAlias;
    bool _hasChanges = false;
};

struct UserProfileViewModel
{
    UserState user;
    CommonState common;
    bool invisible = false;
    bool operator==(const UserProfileViewModel &) const = default;
};

// "/userProfile": the own profile, saved when its route goes.
class UserProfileConnector : public VX_CONNECTOR(UserProfileViewModel), public NavigatorObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(vx::UserProfileState *profile READ profile CONSTANT)
public:
    using Dependencies = UserProfileState::Inputs;
    static Dependencies programDependencies(AppStore *store);

    UserProfileConnector(AppStore *store, Navigator *nested, quint64 routeId, Dependencies d,
                         QObject *parent = nullptr);
    ~UserProfileConnector() override;
    UserProfileState *profile() const { return _profile; }
    Q_INVOKABLE void close();

    void didPush(const Route &, const Route *) override { }
    void didPop(const Route &route, const Route *previous) override;
    void didRemove(const Route &route, const Route *previous) override;
    void didReplace(const Route *, const Route *) override { }

protected:
    UserProfileViewModel factory(const AppState &state) const override;

private:
    QPointer<Navigator> _nested;
    quint64 _routeId = 0;
    UserProfileState *_profile = nullptr;
};

// The page that edits the own name and avatar; sent when the page is left.
class ProfileEditorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile editor's connector")
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(QByteArray avatar READ avatarBytes NOTIFY changed)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(QString visualId READ visualId CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(int maxAliasLength READ maxAliasLength CONSTANT)
public:
    static constexpr int kMaxAliasLength = 50;
    struct Inputs
    {
        OwnProfileCallbacks callbacks;
        // ActualizeOwnAvatar with the id, awaited.
        std::function<QCoro::Task<>(QString avatarId)> restoreAvatar;
        // The own avatar id on the service; the outer none: the look-up failed.
        std::function<QCoro::Task<std::optional<std::optional<QString>>>()> lookUpAvatarId;
        std::function<QCoro::Task<std::optional<QString>>()> directory;
        std::function<QList<CarouselItemEntity>(QString directory)> avatarsOf;
        std::function<QString(QString directory)> newFileName;
        std::shared_ptr<ProfileImagePicker> images;
        std::shared_ptr<ProfileDialogs> dialogs;
    };

    ProfileEditorState(UserState user, Inputs inputs, QObject *parent = nullptr);
    QCoro::Task<> start();

    QString fieldText() const { return _fieldText; }
    std::optional<QByteArray> avatar() const { return _avatar; }
    QByteArray avatarBytes() const { return _avatar.value_or(QByteArray()); }
    bool hasAvatar() const { return _avatar.has_value(); }
    QString initials() const;
    QColor color() const;
    QString visualId() const { return _user.personalId.value_or(_user.serverId); }
    bool ready() const { return _directory.has_value(); }
    int maxAliasLength() const { return kMaxAliasLength; }

    Q_INVOKABLE void setFieldText(const QString &text);
    Q_INVOKABLE void pickAvatar();
    Q_INVOKABLE void removeAvatar();
    Q_INVOKABLE void restoreAvatar();
    Q_INVOKABLE void copyId();
    // A tap on the avatar: the viewer shows it.
    Q_INVOKABLE void openAvatar() const;
    void onPicked(QByteArray bytes);
    void save();

Q_SIGNALS:
    void changed();
    void fieldTextChanged();

private:
    UserState _user;
    Inputs _inputs;
    std::optional<QString> _directory;
    std::optional<QString> _keptPath;
    std::optional<QByteArray> _avatar;
    QString _fieldText;
    bool _saved = false;
};

// "/editProfile": the editor of the own account as the store has it when it opens.
class ProfileEditorConnector : public VX_CONNECTOR(UserProfileViewModel), public NavigatorObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(vx::ProfileEditorState *editor READ editor CONSTANT)
public:
    using Dependencies = ProfileEditorState::Inputs;
    static Dependencies programDependencies(AppStore *store);

    ProfileEditorConnector(AppStore *store, Navigator *nested, quint64 routeId, Dependencies d,
                           QObject *parent = nullptr);
    ~ProfileEditorConnector() override;
    ProfileEditorState *editor() const { return _editor; }
    Q_INVOKABLE void close();

    void didPush(const Route &, const Route *) override { }
    void didPop(const Route &route, const Route *previous) override;
    void didRemove(const Route &route, const Route *previous) override;
    void didReplace(const Route *, const Route *) override { }

protected:
    UserProfileViewModel factory(const AppState &state) const override;

private:
    QPointer<Navigator> _nested;
    quint64 _routeId = 0;
    ProfileEditorState *_editor = nullptr;
};

} // namespace vx
