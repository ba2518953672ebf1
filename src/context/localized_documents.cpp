/*
 * Finds a document's text by trying the server first and the packaged assets after it.
 * `loadLocalizedTextFromFile` settles the language and starts `loadDocument`, which runs its
 * fetches under one shared cancel token and swallows their failures. A caller therefore sees no
 * request error, only the exception for a missing asset.
 */
#include "context/localized_documents.h"

#include "app_context/app_context_holder.h"
#include "context/asset_files.h"
#include "http/base/api_call.h"
#include "system/common_log.h"
#include "system/deployment_config.h"
#include "utils/clock.h"

#include <QFile>
#include <QUrl>

namespace vx {

namespace {

QUrl documentUrl(const QString &prefix, const QString &language)
{
    QString base = DeploymentConfig::current().documentServer.toString();
    // Slashes at the end are cut so that exactly one joins the parts: a base ending in "docs//"
    // with "licence/licence_" and "de" ends in "docs/licence/licence_de".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QLatin1Char('/') + prefix + language);
}

// The document's bytes from the server; none when the request fails (logged) or the server gives
// none.
QCoro::Task<std::optional<QByteArray>> fetch(QString prefix, QString language,
                                             std::shared_ptr<CancelToken> cancel)
{
    try {
        co_return co_await httpClient()->downloadExternalFile(documentUrl(prefix, language),
                                                              std::move(cancel));
    } catch (const std::exception &e) {
        logCommon(LogLevel::warning,
                  QStringLiteral("Document ") + prefix + language + QStringLiteral(" not fetched: ")
                      + QString::fromUtf8(e.what()));
        // Passed on after logging, so that `loadDocument` can tell a failed request from an empty
        // answer.
        throw;
    }
}

// A missing file gives none, while an empty one gives an empty text, which the caller accepts as
// found.
std::optional<QString> readTextAsset(const QString &assetPath)
{
    QFile file(assetResourcePath(assetPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

QCoro::Task<QString> loadDocument(QString language, QString prefix)
{
    // Only a failed request is asked again in English; an empty answer goes to the assets.
    std::optional<QByteArray> bytes;
    bool fetched = false;
    const std::shared_ptr<CancelToken> deadline = CancelToken::create();
    // The timer captures a raw pointer, so it does not keep the token alive; the token is also the
    // timer's context object.
    Clock::instance().singleShot(kDocumentServerTimeout, deadline.get(),
                                 [token = deadline.get()] { token->cancel(); });
    try {
        bytes = co_await fetch(prefix, language, deadline);
        fetched = true;
    } catch (...) {
    }
    // Once the deadline has cancelled the shared token, a second request could not succeed, so the
    // assets are used directly.
    if (!fetched && !deadline->isCancelled()) {
        try {
            bytes = co_await fetch(prefix, QStringLiteral("en"), deadline);
        } catch (...) {
        }
    }
    if (bytes && !bytes->isEmpty())
        co_return QString::fromUtf8(*bytes);

    for (const QString &code : { language, QStringLiteral("en") }) {
        if (auto text = readTextAsset(QStringLiteral("assets/") + prefix + code))
            co_return *text;
    }
    throw AssetNotFoundException(QStringLiteral("No asset assets/") + prefix
                                 + QStringLiteral("en"));
}

} // namespace

QCoro::Task<QString> loadLocalizedTextFromFile(const AppContextHolder &context,
                                               const l10n::Locale &locale, const QString &prefix)
{
    // Read now: the coroutine holds no reference to the context.
    QString language = context.getSetting<QString>(QStringLiteral("language"), QString()).value();
    // The setting is used just as it is stored; only the locale's code goes through `normalized`.
    if (language.isEmpty())
        language = locale.normalized().languageCode;
    return loadDocument(std::move(language), prefix);
}

} // namespace vx
