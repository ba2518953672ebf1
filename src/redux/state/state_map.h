#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace vx {

// A map from chat ids that keeps the order in which keys were first inserted. Both parts are
// implicitly shared: a copy costs two pointers until one side changes.
template<typename V> class StateMap
{
public:
    const V *find(const QString &key) const
    {
        const auto it = _values.constFind(key);
        return it == _values.cend() ? nullptr : &it.value();
    }
    bool contains(const QString &key) const { return _values.contains(key); }
    qsizetype size() const { return _keys.size(); }
    bool isEmpty() const { return _keys.isEmpty(); }
    const QList<QString> &keys() const { return _keys; }
    const V &at(const QString &key) const { return *find(key); }

    // Replaces the value of a present key in its place, or appends the key.
    void insert(const QString &key, V value)
    {
        if (!_values.contains(key))
            _keys.append(key);
        _values.insert(key, std::move(value));
    }

    bool operator==(const StateMap &other) const
    {
        return _keys == other._keys && _values == other._values;
    }

private:
    QList<QString> _keys;
    QHash<QString, V> _values;
};

} // namespace vx
