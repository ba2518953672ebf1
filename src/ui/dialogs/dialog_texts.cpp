/*
 * Fetches the dialog frame's fallback button texts from S at each call.
 */
#include "ui/dialogs/dialog_texts.h"

#include "l10n/s.h"

namespace vx {

DialogTexts::DialogTexts(QObject *parent)
    : QObject(parent)
{
}

QString DialogTexts::next()
{
    return S::next();
}

QString DialogTexts::back()
{
    return S::back();
}

} // namespace vx
