#pragma once

// Rows written straight into a profile's database, as the program would have left them.
#include "db/database.h"
#include "mappers/enum_table.h"
#include "model/dto/contact_do.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::test {

// Inserts the columns of `map` as one row of `table`.
inline void insertRow(Database &db, const QString &table, const ColumnMap &map)
{
    QStringList columns;
    QStringList marks;
    std::vector<ColumnValue> values;
    for (const QString &column : map.columns()) {
        columns << column;
        marks << QStringLiteral("?");
        values.push_back(map.value(column));
    }
    db.execute({ QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                 values });
}

// A person of the contact list, sharing the pair key `key`, as an accepted invitation leaves it.
inline ContactDO acceptedPerson(const QString &serverId, const QString &alias, const QString &key)
{
    ContactDO row;
    row.serverId = serverId;
    row.alias = alias;
    row.type = enumText(ContactType::PERSON);
    row.color = QStringLiteral("4278190080");
    row.setOption(QStringLiteral("key"), key.toStdString());
    return row;
}

} // namespace vx::test
