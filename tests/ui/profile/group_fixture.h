/*
 * Builds the contacts the group profile tests work on, as plain values with no store behind them.
 * A group keeps its roles as id lists in its info JSON, and a person gets its id in capitals as
 * second argument.
 */
#pragma once

// Groups and persons as the group profile's tests prepare them.
#include "redux_fixture.h"

#include <QString>
#include <QStringList>

namespace vx::test {

inline const QString kMe = QStringLiteral("me");

inline ContactState groupWith(QString admin, QStringList moderators, QStringList members,
                              QStringList invites, ContactType type = ContactType::GROUP,
                              Json options = Json::object())
{
    ContactState g;
    // The tests spell out this id, alias and picture in their expected calls, such as
    // "update(Crew,old)", so a change here breaks them.
    g.serverId = QStringLiteral("g");
    g.alias = QStringLiteral("Team");
    g.type = type;
    g.avatar = QByteArray("old");
    Json info = Json::object();
    info["admin"] = admin.toStdString();
    info["avatarId"] = "av1";
    // Order and duplicates are kept, and an empty list becomes an empty array.
    const auto list = [](const QStringList &ids) {
        Json a = Json::array();
        for (const QString &id : ids)
            a.push_back(id.toStdString());
        return a;
    };
    info["moderators"] = list(moderators);
    info["members"] = list(members);
    info["invites"] = list(invites);
    g.info = Shared<Json>(std::move(info));
    g.options = Shared<Json>(std::move(options));
    return g;
}

inline ContactState personNamed(const QString &id, ContactType type = ContactType::PERSON)
{
    ContactState c = test::person(id, id.toUpper());
    c.type = type;
    return c;
}

} // namespace vx::test
