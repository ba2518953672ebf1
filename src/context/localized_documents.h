#pragma once

#include "l10n/locale.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace vx {

class AppContextHolder;

// The documents of the maker's document server, by the prefix of their names; the text of a
// language is under the prefix followed by the language code.
inline const QString kTermsOfUseDocument = QStringLiteral("terms_of_use/terms_of_use_");
inline const QString kLicenceDocument = QStringLiteral("licence/licence_");
inline const QString kChannelDisclaimerDocument
    = QStringLiteral("channel_disclaimer/channel_disclaimer_");

// How long the document server has, both of its fetches together, before the packaged text is
// shown instead: a page waits for it with a spinner, and offline its retries would take 18 s.
inline constexpr std::chrono::milliseconds kDocumentServerTimeout { 3000 };

// The text of a document in the language of the setting "language", else in the language of
// `locale` (deprecated codes replaced: "iw" is "he"). It is fetched from the document server
// (DeploymentConfig), in English when the language's fetch fails; when no text comes from the
// server within kDocumentServerTimeout, the packaged asset "assets/<prefix><language>" is read,
// else "assets/<prefix>en".
// Throws AssetNotFoundException when even that asset is missing.
QCoro::Task<QString> loadLocalizedTextFromFile(const AppContextHolder &context,
                                               const l10n::Locale &locale, const QString &prefix);

} // namespace vx
