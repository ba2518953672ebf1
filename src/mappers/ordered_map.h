#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace vx {

// A map from text keys that keeps the order in which keys were first inserted, as JSON objects
// on the wire do. Lookups are linear: these maps are small.
template<typename V> class OrderedMap
{
public:
    using Entry = std::pair<QString, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const Entry &entry : entries) {
            insert(entry.first, entry.second);
        }
    }

    // Replaces the value of an existing key in its place, or appends the key.
    void insert(const QString &key, V value)
    {
        if (V *existing = find(key)) {
            *existing = std::move(value);
        } else {
            _entries.emplace_back(key, std::move(value));
        }
    }
    bool remove(QStringView key)
    {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->first == key) {
                _entries.erase(it);
                return true;
            }
        }
        return false;
    }

    const V *find(QStringView key) const
    {
        for (const Entry &entry : _entries) {
            if (entry.first == key) {
                return &entry.second;
            }
        }
        return nullptr;
    }
    V *find(QStringView key) { return const_cast<V *>(std::as_const(*this).find(key)); }
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // The value under the key, or a default-constructed one.
    V value(QStringView key, V fallback = V {}) const
    {
        const V *found = find(key);
        return found ? *found : fallback;
    }

    qsizetype size() const { return qsizetype(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    void reserve(qsizetype n) { _entries.reserve(std::size_t(n)); }

    bool operator==(const OrderedMap &other) const = default;

private:
    std::vector<Entry> _entries;
};

} // namespace vx
