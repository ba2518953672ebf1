#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace vx {

// The 51 placeholder-avatar colours of contacts, groups and channels (ARGB).
extern const std::array<quint32, 51> kContactColors;

// A random colour of the first 50 entries.
quint32 randomContactColor();
// The entry at the seed's hash modulo 51: one seed always gives the same colour, in every run.
quint32 randomContactColor(const QString &seed);

// How rows store a colour: the decimal text of the 32-bit ARGB value.
inline QString contactColorText(quint32 argb)
{
    return QString::number(argb);
}

} // namespace vx
