#pragma once

#include "redux/state/contact_state.h"

namespace vx::test {

// A contact of a sample call: server id `id`, alias `alias`, else the id.
inline ContactState contact(const QString &id, const QString &alias = {})
{
    ContactState c;
    c.serverId = id;
    c.alias = alias.isEmpty() ? id : alias;
    return c;
}

inline const ContactState A = contact(QStringLiteral("A"));
inline const ContactState B = contact(QStringLiteral("B"));
inline const ContactState C = contact(QStringLiteral("C"));

} // namespace vx::test
