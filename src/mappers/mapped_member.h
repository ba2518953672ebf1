#pragma once

#include <optional>

namespace vx {

// What a mapped member holds: a std::optional<X> member may be null and holds an X; any other
// member holds its own type and is never null.
template<typename M> struct MappedMember
{
    using Value = M;
    static constexpr bool nullable = false;
};
template<typename V> struct MappedMember<std::optional<V>>
{
    using Value = V;
    static constexpr bool nullable = true;
};

} // namespace vx
