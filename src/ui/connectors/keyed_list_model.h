#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace vx {

// A list model over rows that carry an `id`. `setRows` turns the rows shown into the new ones by
// removals, moves and insertions of single rows and `dataChanged` naming only the roles whose
// value changed; it never resets the model, so a view keeps its place. A row's role values come
// from `value`, which `data` answers with too.
template<typename Row> class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<Row> &rows() const { return _rows; }

    void setRows(QList<Row> next)
    {
        QHash<QString, qsizetype> wanted;
        wanted.reserve(next.size());
        for (qsizetype i = 0; i < next.size(); ++i)
            wanted.insert(next[i].id, i);
        // Rows that go, from the end so the indexes ahead stay put.
        for (qsizetype i = _rows.size() - 1; i >= 0; --i) {
            if (wanted.contains(_rows[i].id))
                continue;
            beginRemoveRows({}, int(i), int(i));
            _rows.removeAt(i);
            endRemoveRows();
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            const qsizetype at
                = i < _rows.size() && _rows[i].id == next[i].id ? i : indexOf(next[i].id, i + 1);
            if (at < 0) {
                beginInsertRows({}, int(i), int(i));
                _rows.insert(i, next[i]);
                endInsertRows();
                continue;
            }
            if (at != i) {
                beginMoveRows({}, int(at), int(at), {}, int(i));
                _rows.move(at, i);
                endMoveRows();
            }
            const QList<int> changed = changedRoles(_rows[i], next[i]);
            _rows[i] = next[i];
            if (!changed.isEmpty())
                Q_EMIT dataChanged(index(int(i)), index(int(i)), changed);
        }
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return value(_rows[index.row()], role);
    }
    // The row's id, or an empty text outside the rows.
    QString idAt(int row) const
    {
        return row >= 0 && row < _rows.size() ? _rows[row].id : QString();
    }
    int rowOf(const QString &id) const { return int(indexOf(id, 0)); }

protected:
    virtual QVariant value(const Row &row, int role) const = 0;

private:
    qsizetype indexOf(const QString &id, qsizetype from) const
    {
        for (qsizetype j = from; j < _rows.size(); ++j)
            if (_rows[j].id == id)
                return j;
        return -1;
    }
    QList<int> changedRoles(const Row &before, const Row &after) const
    {
        QList<int> changed;
        if (before == after)
            return changed;
        const QHash<int, QByteArray> roles = roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            if (value(before, it.key()) != value(after, it.key()))
                changed << it.key();
        std::sort(changed.begin(), changed.end());
        return changed;
    }

    QList<Row> _rows;
};

} // namespace vx
