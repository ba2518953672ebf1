/*
 * Keeps a sequence in two levels, a spine of pointers to chunks, and changes it by building new
 * parts and then swapping in a new spine. Chunks differ in length, so an index is turned into a
 * chunk and an offset by walking the chunk sizes. Two rules hold between calls: no chunk in the
 * spine is empty, and `_size` is the sum of the chunk sizes. Iteration, lookup and the changing
 * members rely on both.
 */
#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace vx {

// A list value whose copies share storage: the elements lie in chunks of about 64, and a change
// copies the spine of chunk pointers and the one chunk it touches, never the whole list. Meant
// for the big lists of the state (contacts, chats, messages) whose elements are themselves cheap
// handles (Shared<T>). Changing members change this value only; copies made before keep theirs.
template<typename T> class PersistentList
{
    using Chunk = std::vector<T>;
    using ChunkPtr = std::shared_ptr<const Chunk>;
    using Spine = std::vector<ChunkPtr>;
    // The fill size when building from a range. Insertion lets a chunk grow to 127 elements and
    // splits it at 128; removal may shrink it down to one.
    static constexpr std::size_t kChunk = 64;

public:
    using value_type = T;

    // A position made of chunk and offset over a spine it does not own. A change to the list swaps
    // the spine and may free the old one, so iterators taken before must not be used after.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        reference operator*() const { return (*(*_spine)[_chunk])[_offset]; }
        pointer operator->() const { return &**this; }
        const_iterator &operator++()
        {
            // Leaving the last chunk gives (spine size, 0), which is exactly what end() builds. An
            // empty chunk would break this step, since offset 0 in it would be read as an element.
            if (++_offset == (*_spine)[_chunk]->size()) {
                ++_chunk;
                _offset = 0;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const
        {
            // The spine is not compared, so only iterators of the same list can be meaningfully
            // compared.
            return _chunk == other._chunk && _offset == other._offset;
        }

    private:
        friend class PersistentList;
        const_iterator(const Spine *spine, std::size_t chunk)
            : _spine(spine)
            , _chunk(chunk)
        {
        }
        const Spine *_spine = nullptr;
        std::size_t _chunk = 0;
        std::size_t _offset = 0;
    };

    PersistentList() = default;
    PersistentList(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    template<typename Range> static PersistentList fromRange(const Range &values)
    {
        PersistentList list;
        list.assign(std::begin(values), std::end(values));
        return list;
    }

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    const T &at(qsizetype index) const
    {
        Q_ASSERT(index >= 0 && index < _size);
        const auto [chunk, offset] = locate(index);
        return (*(*_spine)[chunk])[offset];
    }
    const T &operator[](qsizetype index) const { return at(index); }
    // Like last(), needs a non-empty list, as at() has no element to return for index 0 or -1.
    const T &first() const { return at(0); }
    const T &last() const { return at(_size - 1); }

    const_iterator begin() const { return const_iterator(_spine.get(), 0); }
    // Without a spine both ends are (0, 0), so a loop over an empty list does not run.
    const_iterator end() const { return const_iterator(_spine.get(), _spine ? _spine->size() : 0); }

    // The index of the first element for which `pred` holds, or -1.
    template<typename Pred> qsizetype indexWhere(Pred &&pred) const
    {
        if (!_spine)
            return -1;
        // The index of the current chunk's first element: after a chunk of 64, a hit at offset 5
        // of the next one gives 69.
        qsizetype base = 0;
        for (const ChunkPtr &chunk : *_spine) {
            for (std::size_t i = 0; i < chunk->size(); ++i) {
                if (pred((*chunk)[i]))
                    return base + qsizetype(i);
            }
            base += qsizetype(chunk->size());
        }
        return -1;
    }
    template<typename Pred> bool containsWhere(Pred &&pred) const
    {
        return indexWhere(std::forward<Pred>(pred)) >= 0;
    }

    void set(qsizetype index, T value)
    {
        Q_ASSERT(index >= 0 && index < _size);
        const auto [chunk, offset] = locate(index);
        // Copies the chunk pointers, not the elements. Other lists holding the old spine go on
        // seeing the old chunk.
        Spine spine = *_spine;
        auto copy = std::make_shared<Chunk>(*spine[chunk]);
        (*copy)[offset] = std::move(value);
        spine[chunk] = std::move(copy);
        _spine = std::make_shared<const Spine>(std::move(spine));
    }

    void insert(qsizetype index, T value)
    {
        Q_ASSERT(index >= 0 && index <= _size);
        // The spine is null in a new or cleared list, but present and empty once removals took the
        // last element. Both need a first chunk, as back() below requires one.
        if (!_spine || _spine->empty()) {
            _spine = std::make_shared<const Spine>(
                Spine { std::make_shared<const Chunk>(Chunk { std::move(value) }) });
            _size = 1;
            return;
        }
        // The end belongs to the last chunk.
        auto [chunk, offset] = index == _size
            ? std::pair { _spine->size() - 1, _spine->back()->size() }
            : locate(index);
        Spine spine = *_spine;
        Chunk copy = *spine[chunk];
        copy.insert(copy.begin() + qsizetype(offset), std::move(value));
        // At 128 elements the chunk is cut into 64 and 64. The tail is copied out before the
        // erase, which would destroy its elements, and goes right behind its first half to keep
        // the order.
        if (copy.size() >= 2 * kChunk) {
            const auto middle = copy.begin() + qsizetype(copy.size() / 2);
            auto tail = std::make_shared<const Chunk>(middle, copy.end());
            copy.erase(middle, copy.end());
            spine[chunk] = std::make_shared<const Chunk>(std::move(copy));
            spine.insert(spine.begin() + qsizetype(chunk) + 1, std::move(tail));
        } else {
            spine[chunk] = std::make_shared<const Chunk>(std::move(copy));
        }
        _spine = std::make_shared<const Spine>(std::move(spine));
        ++_size;
    }

    void append(T value) { insert(_size, std::move(value)); }
    void prepend(T value) { insert(0, std::move(value)); }

    void removeAt(qsizetype index)
    {
        Q_ASSERT(index >= 0 && index < _size);
        const auto [chunk, offset] = locate(index);
        Spine spine = *_spine;
        // A chunk's only element goes together with its chunk, so that no empty chunk stays in the
        // spine. Small neighbours are not merged.
        if (spine[chunk]->size() == 1) {
            spine.erase(spine.begin() + qsizetype(chunk));
        } else {
            Chunk copy = *spine[chunk];
            copy.erase(copy.begin() + qsizetype(offset));
            spine[chunk] = std::make_shared<const Chunk>(std::move(copy));
        }
        _spine = std::make_shared<const Spine>(std::move(spine));
        --_size;
    }

    // Removes every element for which `pred` holds; untouched chunks stay shared.
    template<typename Pred> qsizetype removeIf(Pred &&pred)
    {
        if (!_spine)
            return 0;
        Spine spine;
        spine.reserve(_spine->size());
        qsizetype removed = 0;
        for (const ChunkPtr &chunk : *_spine) {
            // A first pass looks for a match, so that a chunk without one is passed on by pointer.
            const auto hit = std::find_if(chunk->begin(), chunk->end(), pred);
            if (hit == chunk->end()) {
                spine.push_back(chunk);
                continue;
            }
            Chunk kept;
            kept.reserve(chunk->size());
            for (const T &value : *chunk) {
                // The chunk is tested again from its start, so `pred` may see an element twice and
                // must answer the same both times.
                if (pred(value))
                    ++removed;
                else
                    kept.push_back(value);
            }
            if (!kept.empty())
                spine.push_back(std::make_shared<const Chunk>(std::move(kept)));
        }
        // With nothing removed the old spine stays, which keeps the quick pointer comparison in
        // operator== working for copies.
        if (removed > 0) {
            _spine = std::make_shared<const Spine>(std::move(spine));
            _size -= removed;
        }
        return removed;
    }

    void clear()
    {
        _spine.reset();
        _size = 0;
    }

    QList<T> toList() const
    {
        QList<T> list;
        list.reserve(_size);
        for (const T &value : *this)
            list.append(value);
        return list;
    }

    bool operator==(const PersistentList &other) const
    {
        // Must come before std::equal, which reads as many elements from `other` as this list has.
        if (_size != other._size)
            return false;
        if (_spine == other._spine)
            return true;
        // Goes element by element, so lists with the same elements are equal even when their
        // chunks are cut differently.
        return std::equal(begin(), end(), other.begin());
    }

private:
    template<typename It> void assign(It first, It last)
    {
        Spine spine;
        Chunk chunk;
        _size = 0;
        for (; first != last; ++first) {
            chunk.push_back(*first);
            ++_size;
            if (chunk.size() == kChunk) {
                // A range of 130 elements becomes chunks of 64, 64 and 2.
                spine.push_back(std::make_shared<const Chunk>(std::move(chunk)));
                chunk = Chunk();
            }
        }
        if (!chunk.empty())
            spine.push_back(std::make_shared<const Chunk>(std::move(chunk)));
        _spine = spine.empty() ? nullptr : std::make_shared<const Spine>(std::move(spine));
    }

    // Needs an index below `_size`; insert() handles the end position itself, as it lies in no
    // chunk. With chunks of 64 and 30, index 70 leaves 6 after the first and gives { 1, 6 }. The
    // cost grows with the number of chunks.
    std::pair<std::size_t, std::size_t> locate(qsizetype index) const
    {
        std::size_t rest = std::size_t(index);
        for (std::size_t chunk = 0; chunk < _spine->size(); ++chunk) {
            const std::size_t size = (*_spine)[chunk]->size();
            if (rest < size)
                return { chunk, rest };
            rest -= size;
        }
        Q_UNREACHABLE();
        return { 0, 0 };
    }

    // Replaced as a whole and not written in place, since copies of the list may hold the same
    // spine.
    std::shared_ptr<const Spine> _spine;
    qsizetype _size = 0;
};

} // namespace vx
