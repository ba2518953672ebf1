/*
 * Builds a locale's texts from the compiled tables and puts arguments into them. The constructor
 * makes one string per key up front; text then picks by index and fills in marks only for
 * templates.
 */
#include "l10n/catalogue.h"

#include "l10n/keys.h"

namespace vx::l10n {

namespace {

constexpr char16_t kFirstMark = 0xFDD1;
constexpr char16_t kLastMark = 0xFDD3;

} // namespace

QString applyEntry(QStringView entry, const QStringList &args)
{
    QString result;
    result.reserve(entry.size() + 16 * args.size());
    qsizetype from = 0;
    // Copies the stretch before each mark, then its argument: U+FDD2 takes args[1]. Inserted text
    // is not scanned again, so marks inside an argument have no effect.
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const char16_t c = entry[i].unicode();
        if (c < kFirstMark || c > kLastMark)
            continue;
        result += entry.mid(from, i - from);
        const qsizetype arg = c - kFirstMark;
        if (arg < args.size())
            result += args[arg];
        from = i + 1;
    }
    result += entry.mid(from);
    return result;
}

Catalogue::Catalogue(const CatalogueData &data)
    : _localeName(QString::fromLatin1(data.localeName))
{
    // Absent keys keep the null string that resize gives them, which is what has() tests for.
    _texts.resize(kKeyCount);
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        const EntryData &e = data.entries[k];
        // The tables are static, so the strings can point into them.
        if (data.texts && e.offset != kAbsentEntry)
            _texts[k] = QString::fromRawData(reinterpret_cast<const QChar *>(data.texts + e.offset),
                                             qsizetype(e.size));
    }
}

QString Catalogue::text(std::size_t key, const QStringList &args) const
{
    const QString &entry = _texts[key];
    return kKeys[key].isTemplate ? applyEntry(entry, args) : entry;
}

} // namespace vx::l10n
