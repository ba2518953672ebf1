#pragma once

#include <memory>
#include <utility>

namespace vx {

// An immutable value held by a shared pointer, so that state copies share it instead of copying
// it. Equal when both point to the same object or to equal values; never null.
template<typename T> class Shared
{
public:
    Shared()
        : _value(std::make_shared<const T>())
    {
    }
    // Takes the value over; no copy of T is made for an rvalue.
    Shared(T value)
        : _value(std::make_shared<const T>(std::move(value)))
    {
    }
    explicit Shared(std::shared_ptr<const T> value)
        : _value(std::move(value))
    {
    }

    const T &operator*() const { return *_value; }
    const T *operator->() const { return _value.get(); }
    const T &get() const { return *_value; }
    const std::shared_ptr<const T> &pointer() const { return _value; }
    bool isSameObject(const Shared &other) const { return _value == other._value; }

    bool operator==(const Shared &other) const
    {
        return _value == other._value || *_value == *other._value;
    }

private:
    std::shared_ptr<const T> _value;
};

// Counts the copies made of the class that holds it (not its moves); equal to any other, so it
// does not take part in the holder's equality. Single-threaded, like the state it serves.
template<typename Tag> struct CopyCounter
{
    CopyCounter() = default;
    CopyCounter(const CopyCounter &) { ++_count; }
    CopyCounter(CopyCounter &&) noexcept = default;
    CopyCounter &operator=(const CopyCounter &)
    {
        ++_count;
        return *this;
    }
    CopyCounter &operator=(CopyCounter &&) noexcept = default;
    bool operator==(const CopyCounter &) const { return true; }

    static long long count() { return _count; }

private:
    static inline long long _count = 0;
};

} // namespace vx
