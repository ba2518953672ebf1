#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <type_traits>

namespace vx {

template<typename T> struct OrderedSetAccess;

// An insertion-ordered set: iteration follows the order in which elements were first added, and
// no two elements are equal by T's operator==. Backed by an implicitly shared QList, so copies
// are cheap and state slices can hold it by value. Lookups are linear; it is meant for the
// windows of loaded messages and similar, not for whole histories. Two sets are equal when they
// hold equal elements in the same order.
template<typename T> class OrderedSet
{
public:
    using value_type = T;
    using const_iterator = typename QList<T>::const_iterator;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> values)
    {
        for (const T &value : values)
            insert(value);
    }
    // The distinct elements of `values`, first occurrence kept.
    static OrderedSet fromList(const QList<T> &values)
    {
        OrderedSet set;
        for (const T &value : values)
            set.insert(value);
        return set;
    }

    // Adds `value` at the end unless an equal element is present; true when added.
    bool insert(const T &value)
    {
        if (contains(value))
            return false;
        _values.append(value);
        return true;
    }
    // Removes the element equal to `value`; true when there was one.
    bool remove(const T &value) { return _values.removeAll(value) > 0; }
    bool contains(const T &value) const { return _values.contains(value); }
    qsizetype indexOf(const T &value) const { return _values.indexOf(value); }

    qsizetype size() const { return _values.size(); }
    bool isEmpty() const { return _values.isEmpty(); }
    const T &at(qsizetype i) const { return _values.at(i); }
    const_iterator begin() const { return _values.cbegin(); }
    const_iterator end() const { return _values.cend(); }
    const QList<T> &values() const { return _values; }

    bool operator==(const OrderedSet &other) const { return _values == other._values; }

private:
    template<typename U> friend struct OrderedSetAccess;
    QList<T> _values;
};

// Builds sets from lists already known to be distinct, without the linear check per element.
template<typename T> struct OrderedSetAccess
{
    static OrderedSet<T> adopt(QList<T> values)
    {
        OrderedSet<T> set;
        set._values = std::move(values);
        return set;
    }
};

// The member of `values` whose name (by `nameOf`) equals `name` exactly, else `def`.
template<typename Range, typename NameOf, typename E = std::ranges::range_value_t<Range>>
std::optional<E> enumFromString(const std::optional<QString> &name, const Range &values,
                                NameOf &&nameOf, std::optional<E> def = std::nullopt)
{
    if (!name)
        return def;
    for (const E &value : values) {
        if (nameOf(value) == *name)
            return value;
    }
    return def;
}

// Without every element equal to `item` when there is one, else with `item` appended. Works on
// QList and std::vector.
template<typename List> List toggleItem(const List &list, const typename List::value_type &item)
{
    List result;
    bool found = false;
    for (const auto &element : list) {
        if (element == item)
            found = true;
        else
            result.push_back(element);
    }
    if (!found) {
        result = list;
        result.push_back(item);
    }
    return result;
}

// Without the element equal to `item` when there is one, else with `item` added last.
template<typename T>
OrderedSet<T> toggleSetItem(const OrderedSet<T> &set, const std::type_identity_t<T> &item)
{
    OrderedSet<T> result = set;
    if (!result.remove(item))
        result.insert(item);
    return result;
}

// Each of `items` in turn: removed when present, else added at the end.
template<typename T, typename Range>
OrderedSet<T> toggleSetItems(const OrderedSet<T> &set, const Range &items)
{
    OrderedSet<T> result = set;
    for (const auto &item : items) {
        if (!result.remove(item))
            result.insert(item);
    }
    return result;
}

// Every element equal to `item` replaced by `item` (its newer version); a plain copy for none.
template<typename T>
OrderedSet<T> replaceItem(const OrderedSet<T> &set,
                          const std::optional<std::type_identity_t<T>> &item)
{
    if (!item)
        return set;
    QList<T> values = set.values();
    for (T &value : values) {
        if (value == *item)
            value = *item;
    }
    return OrderedSetAccess<T>::adopt(std::move(values));
}

// Every element that has an equal one in `newer` replaced by it; the size and order stay, newer
// elements without a counterpart are not added.
template<typename T, typename Range>
OrderedSet<T> replaceItems(const OrderedSet<T> &set, const Range &newer)
{
    QList<T> values = set.values();
    for (T &value : values) {
        for (const auto &candidate : newer) {
            if (candidate == value) {
                value = candidate;
                break;
            }
        }
    }
    return OrderedSetAccess<T>::adopt(std::move(values));
}

// A flat list: nested QVariantLists (and QStringLists) are replaced by their flattened content,
// to any depth; other values are kept as they are, in order.
QVariantList recursivelySpread(const QVariantList &values);

// Byte lists equal in length and content; none equals only none.
bool equalsUint8List(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b);

// The number whose hexadecimal digits are the third, second and first "-"-separated groups of a
// UUID text; for version-1 UUIDs it orders by creation time. 0 for a text without three groups,
// with more than 16 digits in them or with a digit that is not hexadecimal.
quint64 uuidToInt(const QString &uuid);

// Runs `callback` when it is set.
inline void callIf(const std::function<void()> &callback)
{
    if (callback)
        callback();
}

} // namespace vx
