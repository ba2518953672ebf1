#pragma once

#include "ui/connectors/lists_connectors.h"
#include "ui/elements/contact_avatar.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

class ImageChooser;

// The two steps of the group creator: choose the members, then name the group and maybe give
// it an avatar (through the avatar editor). Nothing is stored before "Create group"; a blank
// name is refused with a toast.
class GroupCreatorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The dialog's view makes it over the connector it was given.
    Q_PROPERTY(vx::GroupCreatorConnector *connector READ connector WRITE setConnector NOTIFY
                   connectorChanged)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    // ListView models (QObjects to QML's tools).
    Q_PROPERTY(QObject *members READ membersObject CONSTANT)
    Q_PROPERTY(QObject *selected READ selectedObject CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY nameChanged)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY avatarChanged)
    Q_PROPERTY(QByteArray avatarData READ avatarDataOrEmpty NOTIFY avatarChanged)
    Q_PROPERTY(bool sortByActivity READ sortByActivity NOTIFY membersChanged)
    Q_PROPERTY(bool focusName READ focusName NOTIFY stepChanged)
public:
    using Toast = std::function<void(const QString &)>;
    using AvatarPicker = std::function<void(std::function<void(QByteArray)> onPicked)>;

    explicit GroupCreatorState(QObject *parent = nullptr);
    // `picker`: none picks a file and opens the avatar editor; `toast`: none uses the store's.
    GroupCreatorState(GroupCreatorConnector *connector, AvatarPicker picker = {}, Toast toast = {},
                      QObject *parent = nullptr);

    GroupCreatorConnector *connector() const { return _connector; }
    void setConnector(GroupCreatorConnector *connector);
    int step() const { return _step; }
    QAbstractItemModel *members() const { return _members; }
    QAbstractItemModel *selected() const { return _selectedRows; }
    QObject *membersObject() const { return _members; }
    QObject *selectedObject() const { return _selectedRows; }
    const PersonRowsModel &membersModel() const { return *_members; }
    const PersonRowsModel &selectedModel() const { return *_selectedRows; }
    int selectedCount() const { return int(_selectedIds.size()); }
    const QStringList &selectedIds() const { return _selectedIds; }
    QString filter() const { return _filter; }
    void setFilter(const QString &filter);
    QString name() const { return _name; }
    void setName(const QString &name);
    QString initials() const;
    bool hasAvatar() const { return _avatar.has_value(); }
    QByteArray avatarDataOrEmpty() const { return _avatar.value_or(QByteArray()); }
    bool sortByActivity() const;
    bool focusName() const { return _focusName; }

    Q_INVOKABLE void toggle(const QString &serverId);
    Q_INVOKABLE void toggleSort();
    // The main button: Next in step 0; Create group in step 1. True when the dialog closes.
    Q_INVOKABLE bool next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void pickAvatar();
    Q_INVOKABLE void removeAvatar();
    Q_INVOKABLE vx::ContactAvatarState *avatarOf(const QString &serverId);

Q_SIGNALS:
    void connectorChanged();
    void stepChanged();
    void selectionChanged();
    void filterChanged();
    void nameChanged();
    void avatarChanged();
    void membersChanged();
    // Create group went out: the dialog closes with "done".
    void finished();

private:
    void rebuild();

    QPointer<GroupCreatorConnector> _connector;
    AvatarPicker _picker;
    Toast _toast;
    PersonRowsModel *_members;
    PersonRowsModel *_selectedRows;
    std::unique_ptr<RowAvatars> _avatars;
    int _step = 0;
    QStringList _selectedIds;
    QString _filter;
    QString _name;
    std::optional<QByteArray> _avatar;
    bool _focusName = false;
};

// The persons of the group creator in its order: by last activity, newest first (never active
// counts as 0), or by lower-cased alias; then those whose alias holds the filter.
QList<ContactRef> groupCandidates(const QList<ContactRef> &persons, bool byActivity,
                                  const QString &filter);

} // namespace vx
