#include "l10n/s.h"

#include "l10n/text_lookup.h"

namespace vx {

S S::load(const l10n::Locale &locale)
{
    const QString name = l10n::canonicalizedLocale(locale.name());
    // A name without a catalogue still becomes current: its texts are then the English ones.
    l10n::initializeMessages(name);
    l10n::setCurrentLocaleName(name);
    return S();
}

} // namespace vx
