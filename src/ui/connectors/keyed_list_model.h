#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace vx {

// A list model whose rows are values keyed by a text id. `update` turns the old rows into the new
// ones by row changes only: removals, moves and insertions (each contiguous run in one signal),
// then `dataChanged` for the rows whose values differ, naming the roles that changed. It never
// resets, so views keep their scroll position, selection and delegates.
//
// `Traits` gives: `static QString key(const Row &)`, `static QHash<int, QByteArray> roleNames()`,
// `static QVariant data(const Row &, int role)` and `static QList<int> changedRoles(const Row &,
// const Row &)`. Roles start at Qt::UserRole + 1.
template<typename Row, typename Traits> class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return Traits::data(_rows[std::size_t(index.row())], role);
    }
    QHash<int, QByteArray> roleNames() const override { return Traits::roleNames(); }

    const std::vector<Row> &rows() const { return _rows; }
    // The row's key, or an empty text outside the rows.
    QString keyAt(int row) const
    {
        return row >= 0 && std::size_t(row) < _rows.size() ? Traits::key(_rows[std::size_t(row)])
                                                           : QString();
    }
    int indexOf(const QString &key) const
    {
        for (std::size_t i = 0; i < _rows.size(); ++i)
            if (Traits::key(_rows[i]) == key)
                return int(i);
        return -1;
    }

    // Rows with a key already seen are left out.
    void update(std::vector<Row> next)
    {
        QSet<QString> nextKeys;
        nextKeys.reserve(qsizetype(next.size()));
        std::size_t kept = 0;
        for (std::size_t i = 0; i < next.size(); ++i) {
            const QString key = Traits::key(next[i]);
            if (nextKeys.contains(key))
                continue;
            nextKeys.insert(key);
            if (kept != i)
                next[kept] = std::move(next[i]);
            ++kept;
        }
        next.resize(kept);

        // Removals, from the end, one signal per run.
        for (int i = int(_rows.size()) - 1; i >= 0;) {
            if (nextKeys.contains(Traits::key(_rows[std::size_t(i)]))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !nextKeys.contains(Traits::key(_rows[std::size_t(first - 1)])))
                --first;
            beginRemoveRows(QModelIndex(), first, i);
            _rows.erase(_rows.begin() + first, _rows.begin() + i + 1);
            endRemoveRows();
            i = first - 1;
        }

        QSet<QString> present;
        present.reserve(qsizetype(_rows.size()));
        for (const Row &row : _rows)
            present.insert(Traits::key(row));

        // Moves and insertions, front to back: row i becomes next[i].
        for (std::size_t i = 0; i < next.size(); ++i) {
            const QString key = Traits::key(next[i]);
            if (i < _rows.size() && Traits::key(_rows[i]) == key)
                continue;
            if (present.contains(key)) {
                std::size_t from = i + 1;
                while (Traits::key(_rows[from]) != key)
                    ++from;
                beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
                Row moved = std::move(_rows[from]);
                _rows.erase(_rows.begin() + qsizetype(from));
                _rows.insert(_rows.begin() + qsizetype(i), std::move(moved));
                endMoveRows();
                continue;
            }
            std::size_t last = i;
            while (last + 1 < next.size() && !present.contains(Traits::key(next[last + 1])))
                ++last;
            beginInsertRows(QModelIndex(), int(i), int(last));
            _rows.insert(_rows.begin() + qsizetype(i), next.begin() + qsizetype(i),
                         next.begin() + qsizetype(last) + 1);
            endInsertRows();
            for (std::size_t k = i; k <= last; ++k)
                present.insert(Traits::key(next[k]));
            i = last;
        }

        // Changed values in place.
        for (std::size_t i = 0; i < next.size(); ++i) {
            const QList<int> roles = Traits::changedRoles(_rows[i], next[i]);
            if (roles.isEmpty())
                continue;
            _rows[i] = std::move(next[i]);
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at, roles);
        }
    }

private:
    std::vector<Row> _rows;
};

// The roles whose values differ between two rows, read through `Traits::data`: for traits whose
// rows have no cheaper comparison.
template<typename Traits, typename Row>
QList<int> rolesThatDiffer(const Row &before, const Row &after)
{
    QList<int> changed;
    if (before == after)
        return changed;
    const QHash<int, QByteArray> roles = Traits::roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        if (Traits::data(before, it.key()) != Traits::data(after, it.key()))
            changed << it.key();
    std::sort(changed.begin(), changed.end());
    return changed;
}

} // namespace vx
