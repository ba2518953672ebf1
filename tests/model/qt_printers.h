#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "test_util.h"

#include <ostream>

// Readable GoogleTest failure messages for further Qt values (QString's is in test_util.h).
inline void PrintTo(const QByteArray &value, std::ostream *out)
{
    *out << "bytes(" << value.toHex().toStdString() << ')';
}
inline void PrintTo(const QStringList &value, std::ostream *out)
{
    *out << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QDateTime &value, std::ostream *out)
{
    *out << value.toString(Qt::ISODateWithMs).toStdString();
}
