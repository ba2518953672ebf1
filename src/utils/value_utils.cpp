/*
 * Flattens nested variant lists, compares optional byte lists and turns UUID text into a sortable
 * number. The functions keep no state and report unusable UUID text as 0 instead of throwing.
 */
#include "utils/value_utils.h"

#include "utils/strict_codecs.h"

#include <QStringList>

#include <cstring>

namespace vx {

namespace {

void spreadInto(const QVariantList &values, QVariantList &out)
{
    for (const QVariant &value : values) {
        switch (value.typeId()) {
        case QMetaType::QVariantList:
            // Each level appends to the same output list, so the order is kept and an empty nested
            // list adds nothing.
            spreadInto(value.toList(), out);
            break;
        case QMetaType::QStringList:
            for (const QString &text : value.toStringList())
                out.append(text);
            break;
        default:
            out.append(value);
        }
    }
}

} // namespace

QVariantList recursivelySpread(const QVariantList &values)
{
    QVariantList out;
    spreadInto(values, out);
    return out;
}

bool equalsUint8List(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b)
{
    if (!a && !b)
        return true;
    if (!a || !b || a->size() != b->size())
        return false;
    // memcmp compares word-wise itself. Same storage: equal without reading it.
    if (a->constData() == b->constData())
        return true;
    return std::memcmp(a->constData(), b->constData(), static_cast<size_t>(a->size())) == 0;
}

quint64 uuidToInt(const QString &uuid)
{
    const QStringList groups = uuid.split(QLatin1Char('-'));
    if (groups.size() < 3)
        return 0;
    // Puts the most significant time digits first: "00000001-0002-1003" becomes
    // 0x1003000200000001. Sixteen digits of 4 bits fill the 64-bit result exactly, hence the limit
    // below.
    const QString digits = groups.at(2) + groups.at(1) + groups.at(0);
    if (digits.isEmpty() || digits.size() > 16)
        return 0;
    quint64 value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigitValue(c.unicode());
        if (digit < 0)
            return 0;
        value = value << 4 | static_cast<quint64>(digit);
    }
    return value;
}

} // namespace vx
