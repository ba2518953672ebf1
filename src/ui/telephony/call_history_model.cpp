/*
 * Keeps the call list in memory and treats it as the truth for the screen: edits change the rows
 * first and then start a database operation that nobody waits for. Loading goes the other way,
 * from the table through setRows(), which replaces everything at once. Row numbers, including the
 * expanded one, are positions in the vector, so each change of the rows must keep the expanded
 * position in step. The state object owns the model and passes its signals on to QML.
 */
#include "ui/telephony/call_history_model.h"

#include "db/dao/sip_call_dao.h"
#include "format/date_utils.h"
#include "ui/telephony/telephony_rules.h"

#include <QPointer>

namespace vx {

CallHistoryModel::CallHistoryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

CallHistoryState::CallHistoryState(QObject *parent)
    : QObject(parent)
{
    connect(&_model, &CallHistoryModel::loadedChanged, this, &CallHistoryState::loadedChanged);
    connect(&_model, &CallHistoryModel::countChanged, this, &CallHistoryState::countChanged);
    connect(&_model, &CallHistoryModel::callRequested, this, &CallHistoryState::callRequested);
}

void CallHistoryModel::setRows(std::vector<SipCallDO> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    _expanded.reset();
    endResetModel();
    // Set after the reset, so whoever reacts to the signal already finds the new rows. A failed
    // load ends here too and counts as loaded.
    _loaded = true;
    Q_EMIT loadedChanged();
    Q_EMIT countChanged();
}

void CallHistoryModel::load()
{
    // The model may be destroyed while the query runs; the guarded pointer turns null then and the
    // rows are dropped. It is a parameter, not a capture, so it lives in the coroutine's frame.
    [](QPointer<CallHistoryModel> self) -> QCoro::Task<> {
        std::vector<SipCallDO> rows;
        try {
            SipCallDAO dao;
            rows = co_await dao.getList();
        } catch (const std::exception &) {
            // An unreadable history shows as an empty one.
        }
        if (self)
            self->setRows(std::move(rows));
    }(this);
}

int CallHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant CallHistoryModel::data(const QModelIndex &index, int role) const
{
    // Also rejects indexes with a parent, since the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SipCallDO &row = _rows[size_t(index.row())];
    const telephony::CallTileView tile = telephony::callTile(row);
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return tile.title;
    case SubtitleRole:
        return messagesDateFormat(row.date, true) + u' ' + formatDuration(row.duration);
    case PhoneRole:
        return tile.phone;
    case PriceRole:
        return tile.price;
    case FailedRole:
        return tile.failed;
    case IconRole:
        return tile.icon;
    case IconColorRole:
        return tile.iconColor;
    case ExpandedRole:
        // With nothing expanded the optional is empty and equals no row.
        return _expanded == index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> CallHistoryModel::roleNames() const
{
    return {
        { IdRole, "callId" },     { TitleRole, "title" },         { SubtitleRole, "subtitle" },
        { PhoneRole, "phone" },   { PriceRole, "price" },         { FailedRole, "failed" },
        { IconRole, "iconName" }, { IconColorRole, "iconColor" }, { ExpandedRole, "expanded" },
    };
}

void CallHistoryModel::tap(int row)
{
    if (row < 0 || row >= count())
        return;
    const std::optional<int> before = _expanded;
    // With row 2 expanded, tapping 5 notifies rows 2 and 5; tapping 2 again leaves nothing
    // expanded and notifies row 2 alone.
    _expanded = before == row ? std::nullopt : std::optional<int>(row);
    for (const auto changed : { before, _expanded }) {
        if (changed) {
            const QModelIndex at = index(*changed);
            Q_EMIT dataChanged(at, at, { ExpandedRole });
        }
    }
}

void CallHistoryModel::remove(int row)
{
    if (row < 0 || row >= count())
        return;
    // Copied before the erase, which destroys the row that holds it.
    const QString id = _rows[size_t(row)].id;
    beginRemoveRows({}, row, row);
    _rows.erase(_rows.begin() + row);
    // The expanded call moves up when a row above it goes: with 3 expanded, removing row 1 makes
    // it 2. This happens before endRemoveRows(), so views that read the model then see the right
    // row.
    if (_expanded == row)
        _expanded.reset();
    else if (_expanded && *_expanded > row)
        _expanded = *_expanded - 1;
    endRemoveRows();
    Q_EMIT countChanged();
    [](QString id) -> QCoro::Task<> {
        try {
            SipCallDAO dao;
            co_await dao.remove(id);
        } catch (const std::exception &) {
        }
    }(id);
}

void CallHistoryModel::clearAll()
{
    // The loaded flag is left as it is, so a cleared list shows as empty and not as still loading.
    beginResetModel();
    _rows.clear();
    _expanded.reset();
    endResetModel();
    Q_EMIT countChanged();
    []() -> QCoro::Task<> {
        try {
            SipCallDAO dao;
            co_await dao.deleteAll();
        } catch (const std::exception &) {
        }
    }();
}

void CallHistoryModel::call(int row)
{
    if (row < 0 || row >= count())
        return;
    const SipCallDO &call = _rows[size_t(row)];
    Q_EMIT callRequested(call.number, call.name.value_or(QString()));
}

} // namespace vx
