#pragma once

#include "l10n/catalogue.h"
#include "l10n/keys.h"

#include <QString>
#include <QStringList>

namespace vx::l10n {

// The process-wide current locale name; reading it while unset makes it "en_US".
QString currentLocaleName();
void setCurrentLocaleName(const QString &name);

// Registers the catalogue of the supported name that `localeName` resolves to (by itself, its
// canonical form or its short form). False when it resolves to none; the registry then stays
// as it was.
bool initializeMessages(const QString &localeName);

// The catalogue whose locale name is exactly `localeName`, made on first use and kept for the
// life of the process; none for any other name.
const Catalogue *findExact(const QString &localeName);
// The catalogue of the first candidate form of `localeName` that has one.
const Catalogue *findGeneratedMessagesFor(const QString &localeName);

// The text of `key` in the current locale's catalogue, else its English default, with the
// arguments in place. Templates get exactly their arguments; fixed texts get none.
QString text(Key key, const QStringList &args = {});
// The English default of `key`, with the arguments in place.
QString englishText(Key key, const QStringList &args = {});

namespace testing {

// Forgets the current locale, the registry and every catalogue made so far, and takes the
// catalogues from `table` (the built-in ones when none).
void reset(const CatalogueTable *table = nullptr);

} // namespace testing

} // namespace vx::l10n
