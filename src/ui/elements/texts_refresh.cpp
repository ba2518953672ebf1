/*
 * Passes a language change on to Texts, so callers need not include texts.h.
 */
#include "ui/elements/texts_refresh.h"

#include "texts.h"

namespace vx {

void refreshTexts()
{
    Texts::refreshAll();
}

} // namespace vx
