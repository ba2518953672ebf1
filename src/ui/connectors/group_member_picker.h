/*
 * Declares a list of persons to tick and the dialog state behind it. The traits tell the keyed
 * model how to identify, read and compare rows, while the dialog state owns the ticked ids and
 * refills the model after each change.
 */
#pragma once

#include "redux/state/contact_list_state.h"
#include "ui/connectors/keyed_list_model.h"
#include "ui/dialogs/dialog_states.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace vx {

// One person the group may take in.
struct MemberCandidateRow
{
    QString serverId;
    QString alias;
    QString initials;
    // Read as ARGB by the traits; 0 when the contact has no colour.
    quint32 color = 0;
    // Empty when there is no picture; `hasAvatar` is derived from that.
    QByteArray avatar;
    bool selected = false;
    bool operator==(const MemberCandidateRow &) const = default;
};

struct MemberCandidateTraits
{
    enum Roles {
        // Starts above Qt's own roles: Qt::UserRole is 256, so this is 257 and SelectedRole is
        // 263. A new role also needs its entry in roleNames(), data() and changedRoles().
        ServerIdRole = Qt::UserRole + 1,
        AliasRole,
        InitialsRole,
        ColorRole,
        AvatarRole,
        HasAvatarRole,
        SelectedRole,
    };
    static QString key(const MemberCandidateRow &row) { return row.serverId; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const MemberCandidateRow &row, int role);
    static QList<int> changedRoles(const MemberCandidateRow &a, const MemberCandidateRow &b);
};

class MemberCandidatesModel : public KeyedListModel<MemberCandidateRow, MemberCandidateTraits>
{
public:
    using KeyedListModel::KeyedListModel;
};

// The persons of the contact list who are neither members nor invited.
QList<ContactState> memberCandidates(const ContactListState &list, const QStringList &presentIds);

// The group profile's member picker: persons to tick, "Add" hands the ticked ones over.
class MemberPickerState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the group profile")
    Q_PROPERTY(QObject *candidates READ candidatesObject CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
public:
    // Takes the candidates once; later changes of the contact list do not reach an open picker.
    MemberPickerState(QList<ContactState> candidates, std::function<void(QStringList)> onSelected,
                      QObject *parent = nullptr);

    MemberCandidatesModel *candidates() const { return _model; }
    QObject *candidatesObject() const { return _model; }
    int selectedCount() const { return int(_selected.size()); }
    const QStringList &selected() const { return _selected; }

    Q_INVOKABLE void toggle(const QString &serverId);
    // Nothing ticked: nothing happens.
    Q_INVOKABLE void add();

Q_SIGNALS:
    void selectionChanged();

private:
    void rebuild();

    QList<ContactState> _candidates;
    // May be empty; add() then only closes the dialog.
    std::function<void(QStringList)> _onSelected;
    // Child of this object, which deletes it.
    MemberCandidatesModel *_model;
    // The ticked ids in the order of ticking. The rows' `selected` is only a copy of this, renewed
    // by rebuild().
    QStringList _selected;
};

} // namespace vx
