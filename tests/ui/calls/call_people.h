#pragma once

#include "redux/state/contact_state.h"

#include <QList>

namespace vx::test {

// Member `i` of a sample call: server id "m<i>", alias "Member <i>".
inline ContactState person(int i)
{
    ContactState c;
    c.serverId = QStringLiteral("m%1").arg(i);
    c.alias = QStringLiteral("Member %1").arg(i);
    return c;
}

inline QList<ContactState> people(int n)
{
    QList<ContactState> out;
    for (int i = 0; i < n; ++i)
        out << person(i);
    return out;
}

} // namespace vx::test
