/*
 * Shared helpers for the JSON tests: they run tables of read cases through the mapper, write
 * values as compact text, and print Qt types readably when a comparison fails.
 */
#pragma once

#include "mappers/json_mapper.h"

#include <QDateTime>
#include <QStringList>

#include "test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <span>
#include <string_view>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload belongs in the global
// namespace, where the Qt type lives.
inline void PrintTo(const QStringList &value, std::ostream *out)
{
    *out << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QDateTime &value, std::ostream *out)
{
    *out << value.toString(Qt::ISODateWithMs).toStdString();
}

namespace vx::test {

// One JSON text to read as T: `check` looks at the result; without one the read must fail.
template<typename T> struct ReadCase
{
    const char *name;
    const char *json;
    // A nullptr in a table gives an empty function, which tests as false and marks the case as one
    // that must fail.
    std::function<void(const T &)> check;
};

template<typename T> void runReadCases(std::span<const ReadCase<T>> cases)
{
    for (const ReadCase<T> &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.check) {
            EXPECT_THROW(json::fromText<T>(std::string_view(c.json)), JsonMappingException);
            continue;
        }
        // Catching the exception here adds the mapper's own message to the failure and lets the
        // remaining cases run.
        try {
            c.check(json::fromText<T>(std::string_view(c.json)));
        } catch (const JsonMappingException &error) {
            ADD_FAILURE() << error.message().toStdString();
        }
    }
}

// Template deduction does not turn a plain array into a span. This overload deduces T and N and
// passes the array on.
template<typename T, std::size_t N> void runReadCases(const ReadCase<T> (&cases)[N])
{
    runReadCases(std::span<const ReadCase<T>>(cases, N));
}

// The mapper's compact text of a value.
template<typename T> std::string compactText(const T &value)
{
    return json::dump(json::write(value), JsonTextForm::Compact);
}

} // namespace vx::test
