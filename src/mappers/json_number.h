#pragma once

#include <QtGlobal>

namespace vx {

// A JSON number that keeps whether it was written as an integer or as a real, for members
// declared as "any number": an integer read is written back as an integer.
class Number
{
public:
    constexpr Number() = default;
    static constexpr Number integer(qint64 value) { return Number(true, value, 0); }
    static constexpr Number real(double value) { return Number(false, 0, value); }

    constexpr bool isInteger() const { return _isInteger; }
    // The integer, or the real cut toward zero.
    constexpr qint64 toInteger() const { return _isInteger ? _integer : qint64(_real); }
    constexpr double toDouble() const { return _isInteger ? double(_integer) : _real; }

    constexpr bool operator==(const Number &other) const = default;

private:
    constexpr Number(bool isInteger, qint64 integer, double real)
        : _isInteger(isInteger)
        , _integer(integer)
        , _real(real)
    {
    }

    bool _isInteger = true;
    qint64 _integer = 0;
    double _real = 0;
};

} // namespace vx
