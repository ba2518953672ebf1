#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

// What the header reports to its screen; the screen keeps the edits and saves them.
struct ProfileHeaderActions
{
    // The name field's text, trimmed, at every edit of the person.
    std::function<void(QString alias)> onChangeAliasHandler;
    // A new, removed or restored picture.
    std::function<void(std::optional<QByteArray> avatar, std::optional<QString> avatarId,
                       bool isDeleted, bool isRestored)>
        onChangeAvatarHandler;
};

// Where a restore finds the picture on the service.
class AvatarRestoreSource
{
public:
    virtual ~AvatarRestoreSource() = default;
    // The profile's avatar id as the service has it now: the user's, or with `group` the
    // group's. The outer none: the look-up failed.
    virtual QCoro::Task<std::optional<std::optional<QString>>> avatarIdOf(QString id, bool group)
        = 0;
    // The picture's bytes; none on any failure.
    virtual QCoro::Task<std::optional<QByteArray>> download(QString avatarId) = 0;
};

// The service's user and chat look-ups and the avatar download.
std::shared_ptr<AvatarRestoreSource> serviceAvatarRestoreSource();

// What a screen gives its header for one build.
struct ProfileHeaderInputs
{
    // The id shown: a person's personal id, else the server id; a group's server id.
    QString id;
    QString alias;
    std::optional<QByteArray> avatar;
    std::optional<QString> avatarId;
    bool canDeleteAvatar = true;
    bool canRestoreAvatar = true;
    // A group: restores ask the chat service.
    bool isGroup = false;
    // The screen follows the avatar's collapse (the frame does; the pending profile does not).
    bool hasOnExpand = true;
    // A tap on the picture opens it in the media viewer.
    bool isEnabled = true;

    bool operator==(const ProfileHeaderInputs &) const = default;
};

// The block on top of a profile: picture, name with its editing, and the picture commands.
// It stores nothing: every edit goes to the screen through ProfileHeaderActions. Without them it
// is read-only.
class ProfileHeaderState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile")
    Q_PROPERTY(QString id READ id NOTIFY changed)
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QByteArray avatar READ avatarBytes NOTIFY changed)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed)
    Q_PROPERTY(bool avatarExpanded READ isAvatarExpanded NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool aliasEditing READ aliasEditing NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(int maxAliasLength READ maxAliasLength CONSTANT)
    // The picture commands: maps of `command`, `icon` and `title`.
    Q_PROPERTY(QVariantList avatarCommands READ avatarCommands NOTIFY changed)
    // The groups of the edit menu: the picture commands, then "Edit name".
    Q_PROPERTY(QVariantList topButtons READ topButtons NOTIFY changed)
    Q_PROPERTY(bool menuEnabled READ menuEnabled NOTIFY changed)
public:
    static constexpr int kMaxAliasLength = 50;
    static inline const QString kGallery = QStringLiteral("gallery");
    static inline const QString kRemoveAvatar = QStringLiteral("removeAvatar");
    static inline const QString kRestoreAvatar = QStringLiteral("restoreAvatar");
    static inline const QString kEditAlias = QStringLiteral("editAlias");

    struct Hooks
    {
        // "Gallery": picks a picture and edits it; the editor hands the bytes to uploadAvatar.
        std::function<void()> pickAvatar;
        // A tap on the picture: "/mediaViewer" with the avatar (id, name, bytes).
        std::function<void(QString avatarId, QString name, QByteArray bytes)> openViewer;
        // The screen follows the collapse of the picture.
        std::function<void(bool expanded)> onExpand;
    };

    explicit ProfileHeaderState(std::shared_ptr<AvatarRestoreSource> source,
                                QObject *parent = nullptr);

    void setInputs(ProfileHeaderInputs inputs);
    void setActions(std::optional<ProfileHeaderActions> actions);
    void setHooks(Hooks hooks) { _hooks = std::move(hooks); }
    const ProfileHeaderInputs &inputs() const { return _inputs; }

    QString id() const { return _inputs.id; }
    QString alias() const;
    QString initials() const;
    std::optional<QByteArray> avatar() const;
    QByteArray avatarBytes() const { return avatar().value_or(QByteArray()); }
    bool hasAvatar() const { return avatar().has_value(); }
    bool isAvatarExpanded() const;
    bool editable() const { return _actions.has_value(); }
    bool aliasEditing() const { return _isAliasEditing; }
    QString fieldText() const { return _fieldText; }
    int maxAliasLength() const { return kMaxAliasLength; }
    QVariantList avatarCommands() const;
    QVariantList topButtons() const;
    bool menuEnabled() const { return editable() && !isAvatarExpanded(); }
    bool isRestoring() const { return _isRestoring; }
    bool isRestored() const { return _isRestored; }
    bool isDeleted() const { return _isDeleted; }
    // The ids of the picture commands, in order.
    QStringList avatarCommandIds() const;

    // The person typed: the text cut to 50 characters; the screen is told it trimmed.
    Q_INVOKABLE void setFieldText(const QString &text);
    Q_INVOKABLE void toggleAliasEditing(bool value);
    Q_INVOKABLE void runCommand(const QString &command);
    Q_INVOKABLE void tapAvatar();

    // The editor's result: the new picture.
    void uploadAvatar(QByteArray bytes);
    void deleteAvatar();
    QCoro::Task<> restoreAvatar();

Q_SIGNALS:
    void changed();
    void fieldTextChanged();

private:
    void callOnChangeAvatar(std::optional<QString> avatarId = std::nullopt);
    // Fills an empty field with the shown name, without telling the screen.
    void refillField();
    QCoro::Task<> restoreById(QString avatarId);
    void resetAvatarState();

    std::shared_ptr<AvatarRestoreSource> _source;
    ProfileHeaderInputs _inputs;
    std::optional<ProfileHeaderActions> _actions;
    Hooks _hooks;
    std::optional<QByteArray> _newAvatar;
    bool _isDeleted = false;
    std::optional<QString> _editedAlias;
    bool _isAliasEditing = false;
    QString _fieldText;
    bool _expanded = false;
    bool _isRestored = false;
    bool _isRestoring = false;
};

} // namespace vx
