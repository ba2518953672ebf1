/*
 * Resolves a key name by binary search, then uses its table position as the enum value, so table
 * and enum must share one order.
 */
#include "ui/start/texts.h"

#include "l10n/text_lookup.h"

#include <algorithm>
#include <cstring>

namespace vx {

QString Texts::get(const QString &key)
{
    const QByteArray name = key.toLatin1();
    const l10n::KeyInfo *begin = l10n::kKeys;
    const l10n::KeyInfo *end = l10n::kKeys + l10n::kKeyCount;
    // The table is sorted by name.
    const l10n::KeyInfo *found
        = std::lower_bound(begin, end, name, [](const l10n::KeyInfo &info, const QByteArray &n) {
              return std::strcmp(info.name, n.constData()) < 0;
          });
    // lower_bound gives only the first name not less than the key, so equality is tested too.
    if (found == end || name != found->name || found->args != 0 || found->isTemplate)
        return key;
    return l10n::text(static_cast<l10n::Key>(found - begin));
}

} // namespace vx
