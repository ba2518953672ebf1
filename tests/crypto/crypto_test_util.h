#pragma once

#include "test_util.h"

#include <QString>

#include <ostream>

namespace vx::test {

// The base64 body of a PEM text as one line: the lines between the first and the last.
inline QString pemBase64Body(const char *pem)
{
    QStringList lines = QString::fromLatin1(pem).split(u'\n');
    return lines.mid(1, lines.size() - 2).join(QString());
}

} // namespace vx::test
