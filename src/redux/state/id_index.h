#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace vx {

// A map from ids to values whose copies share storage: the entries are spread over 128 shards,
// and a change copies the shard it touches, so one change costs about n / 128 entries, not n.
template<typename V> class IdIndex
{
    static constexpr std::size_t kShards = 128;
    using Shard = QHash<QString, V>;
    using Shards = std::array<std::shared_ptr<const Shard>, kShards>;

public:
    const V *find(const QString &id) const
    {
        if (!_shards)
            return nullptr;
        const auto &shard = (*_shards)[shardOf(id)];
        if (!shard)
            return nullptr;
        const auto it = shard->constFind(id);
        return it == shard->cend() ? nullptr : &it.value();
    }
    bool contains(const QString &id) const { return find(id) != nullptr; }

    void set(const QString &id, V value)
    {
        Shards shards = _shards ? *_shards : Shards {};
        auto &shard = shards[shardOf(id)];
        auto copy = shard ? std::make_shared<Shard>(*shard) : std::make_shared<Shard>();
        copy->insert(id, std::move(value));
        shard = std::move(copy);
        _shards = std::make_shared<const Shards>(std::move(shards));
    }

    void remove(const QString &id)
    {
        if (!contains(id))
            return;
        Shards shards = *_shards;
        auto &shard = shards[shardOf(id)];
        auto copy = std::make_shared<Shard>(*shard);
        copy->remove(id);
        shard = std::move(copy);
        _shards = std::make_shared<const Shards>(std::move(shards));
    }

    // Builds the index anew from (id, value) pairs; a later pair of an id does not replace the
    // first one, as the first match wins in the lists it indexes.
    template<typename Range, typename IdOf> static IdIndex build(const Range &values, IdOf &&idOf)
    {
        std::array<Shard, kShards> shards;
        for (const auto &value : values) {
            const QString id = idOf(value);
            auto &shard = shards[shardOf(id)];
            if (!shard.contains(id))
                shard.insert(id, value);
        }
        IdIndex index;
        Shards built;
        for (std::size_t i = 0; i < kShards; ++i) {
            if (!shards[i].isEmpty())
                built[i] = std::make_shared<const Shard>(std::move(shards[i]));
        }
        index._shards = std::make_shared<const Shards>(std::move(built));
        return index;
    }

private:
    static std::size_t shardOf(const QString &id) { return qHash(id) % kShards; }

    std::shared_ptr<const Shards> _shards;
};

} // namespace vx
