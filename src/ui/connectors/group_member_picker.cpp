/*
 * Fills a dialog in which persons are ticked and handed over together. memberCandidates() picks
 * the persons, MemberPickerState turns them into rows, and each toggle() rebuilds the rows from
 * the fixed candidates and the ticked ids. add() passes the ids to the callback and asks for the
 * dialog to close.
 */
#include "ui/connectors/group_member_picker.h"

#include <QColor>

namespace vx {

QHash<int, QByteArray> MemberCandidateTraits::roleNames()
{
    return { { ServerIdRole, "serverId" }, { AliasRole, "alias" },   { InitialsRole, "initials" },
             { ColorRole, "avatarColor" }, { AvatarRole, "avatar" }, { HasAvatarRole, "hasAvatar" },
             { SelectedRole, "selected" } };
}

QVariant MemberCandidateTraits::data(const MemberCandidateRow &row, int role)
{
    switch (role) {
    case ServerIdRole:
        return row.serverId;
    case AliasRole:
        return row.alias;
    case InitialsRole:
        return row.initials;
    case ColorRole:
        return QColor::fromRgba(row.color);
    case AvatarRole:
        return row.avatar;
    case HasAvatarRole:
        return !row.avatar.isEmpty();
    case SelectedRole:
        return row.selected;
    }
    return {};
}

// Names the roles that differ between two versions of one row. The server id is left out because
// it is the row's key; a new avatar also touches `hasAvatar`, which is derived from it.
QList<int> MemberCandidateTraits::changedRoles(const MemberCandidateRow &a,
                                               const MemberCandidateRow &b)
{
    QList<int> roles;
    if (a.alias != b.alias)
        roles.append(AliasRole);
    if (a.initials != b.initials)
        roles.append(InitialsRole);
    if (a.color != b.color)
        roles.append(ColorRole);
    if (a.avatar != b.avatar)
        roles.append({ AvatarRole, HasAvatarRole });
    if (a.selected != b.selected)
        roles.append(SelectedRole);
    return roles;
}

QList<ContactState> memberCandidates(const ContactListState &list, const QStringList &presentIds)
{
    QList<ContactState> persons;
    for (const ContactRef &contact : list.allContacts())
        if (contact->type == ContactType::PERSON && !presentIds.contains(contact->serverId))
            persons.append(*contact);
    return persons;
}

MemberPickerState::MemberPickerState(QList<ContactState> candidates,
                                     std::function<void(QStringList)> onSelected, QObject *parent)
    : DialogState(parent)
    , _candidates(std::move(candidates))
    , _onSelected(std::move(onSelected))
    , _model(new MemberCandidatesModel(this))
{
    rebuild();
}

// Makes all rows anew, since `selected` is worked out from `_selected`. A contact without a colour
// gets 0, which fromRgba() reads as fully transparent.
void MemberPickerState::rebuild()
{
    std::vector<MemberCandidateRow> rows;
    for (const ContactState &c : _candidates)
        rows.push_back({ .serverId = c.serverId,
                         .alias = c.alias,
                         .initials = c.collapsedAlias(),
                         .color = c.color.value_or(0),
                         .avatar = c.avatar.value_or(QByteArray()),
                         .selected = _selected.contains(c.serverId) });
    _model->update(std::move(rows));
}

// An id that is not among the rows is ignored, as is any tick after add() has begun.
void MemberPickerState::toggle(const QString &serverId)
{
    if (_model->indexOf(serverId) < 0 || processing())
        return;
    // removeOne() returns false when the id was not ticked, and only then is it appended. Ids thus
    // stay unique and in the order of ticking.
    if (!_selected.removeOne(serverId))
        _selected.append(serverId);
    rebuild();
    Q_EMIT selectionChanged();
}

void MemberPickerState::add()
{
    if (_selected.isEmpty() || processing())
        return;
    // Set before the callback runs, so a second add() or a toggle() arriving meanwhile returns
    // early and the ids are handed over once.
    setProcessing();
    if (_onSelected)
        _onSelected(_selected);
    Q_EMIT closeRequested();
}

} // namespace vx
