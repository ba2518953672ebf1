#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

// Whether `after` holds the keys of `before` in their order but for at most one moved elsewhere:
// that move as { from, to } ({ -1, -1 } for none), or nothing when they differ otherwise.
template<typename Before, typename After, typename KeyOfBefore, typename KeyOfAfter>
std::optional<std::pair<int, int>> singleMove(const Before &before, const After &after,
                                              KeyOfBefore keyOfBefore, KeyOfAfter keyOfAfter)
{
    const std::size_t n = std::size_t(before.size());
    if (std::size_t(after.size()) != n)
        return std::nullopt;
    const auto same = [&](std::size_t b, std::size_t a) {
        return keyOfBefore(before[b]) == keyOfAfter(after[a]);
    };
    std::size_t first = 0;
    while (first < n && same(first, first))
        ++first;
    if (first == n)
        return std::pair<int, int>(-1, -1);
    std::size_t last = n - 1;
    while (last > first && same(last, last))
        --last;
    // Within [first, last] one row moved from one end of the span to the other.
    const auto shifted = [&](std::size_t beforeFrom, std::size_t afterFrom, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            if (!same(beforeFrom + k, afterFrom + k))
                return false;
        return true;
    };
    const std::size_t span = last - first;
    if (same(last, first) && shifted(first, first + 1, span))
        return std::pair<int, int>(int(last), int(first));
    if (same(first, last) && shifted(first + 1, first, span))
        return std::pair<int, int>(int(first), int(last));
    return std::nullopt;
}

// For `changedRoles`: adds `role` when the rows differ in `member`.
template<typename Row, typename Member>
void compareRole(QList<int> &roles, const Row &a, const Row &b, Member member, int role)
{
    if (a.*member != b.*member)
        roles << role;
}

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

    // One row taken out and put in at `to` (the index it has afterwards).
    void moveRow(int from, int to)
    {
        if (from == to || from < 0 || to < 0 || std::size_t(from) >= _rows.size()
            || std::size_t(to) >= _rows.size())
            return;
        // Qt's move names the row before which the moved one lands, in the old numbering.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        Row moved = std::move(_rows[std::size_t(from)]);
        _rows.erase(_rows.begin() + from);
        _rows.insert(_rows.begin() + to, std::move(moved));
        endMoveRows();
    }
    // The row at `at` gets the values of `row` (of the same key); the changed roles are told.
    void setRow(int at, Row row)
    {
        if (at < 0 || std::size_t(at) >= _rows.size())
            return;
        const QList<int> roles = Traits::changedRoles(_rows[std::size_t(at)], row);
        if (roles.isEmpty())
            return;
        _rows[std::size_t(at)] = std::move(row);
        const QModelIndex index = this->index(at);
        Q_EMIT dataChanged(index, index, roles);
    }

    // Rows with a key already seen are left out.
    void update(std::vector<Row> next)
    {
        // The usual change of a long list: no row came or went, and at most one moved (a chat
        // lifted to the top). Found by one pass over the keys, without the sets below.
        if (!moveAtMostOne(next))
            updateStructure(next);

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
    // When `next` holds the keys of the rows in their order but for one row moved elsewhere,
    // moves it (one signal) and gives true; false, changing nothing, otherwise.
    bool moveAtMostOne(const std::vector<Row> &next)
    {
        const std::optional<std::pair<int, int>> move = singleMove(
            _rows, next, [](const Row &row) { return Traits::key(row); },
            [](const Row &row) { return Traits::key(row); });
        if (!move)
            return false;
        moveRow(move->first, move->second);
        return true;
    }

    void updateStructure(std::vector<Row> &next)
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
    }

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
