/*
 * Checks where the text of a localized document comes from: first the document server in the
 * chosen language, then the server's English, then the packaged assets. The fixture points the
 * process-wide DeploymentConfig at the test gateway and puts the old one back afterwards. Each
 * case sets what the gateway serves and the language setting, loads the document, and compares
 * both the text and the exact order of requests. A separate test drives the clock by hand to check
 * the time limit on a silent server.
 */
#include "api_fixture.h"

#include "context/asset_files.h"
#include "context/localized_documents.h"
#include "system/deployment_config.h"

namespace vx::test {
namespace {

class LocalizedDocumentsTest : public ApiTest
{
protected:
    // The base class goes first because the gateway's URL is needed here. The old configuration is
    // kept whole, since setCurrent replaces it for the whole process.
    void SetUp() override
    {
        ApiTest::SetUp();
        _previous = DeploymentConfig::current();
        DeploymentConfig config = _previous;
        config.documentServer = gateway.url();
        DeploymentConfig::setCurrent(config);
    }
    void TearDown() override
    {
        DeploymentConfig::setCurrent(_previous);
        ApiTest::TearDown();
    }

    // Serves `body` at the document's path, without authorization; a null body answers 404.
    void serve(const QString &path, QByteArray body)
    {
        // The handler runs after serve has returned, so it captures the body by value.
        gateway.route(
            "GET", QLatin1Char('/') + path,
            [body](const GatewayRequest &) {
                // Null and empty differ here: QByteArray() is null and gives 404, while "" is
                // empty but not null and gives 200 with no content.
                if (body.isNull())
                    return GatewayReply::http(404, "no such document", "text/plain");
                return GatewayReply::http(200, body, "text/plain; charset=utf-8");
            },
            false);
    }

    // Keeps the order of arrival, so a comparison also shows that the language was asked before
    // English and that no needless request was made.
    QStringList asked() const
    {
        QStringList paths;
        for (const auto &request : gateway.requests("GET"))
            paths << request.path();
        return paths;
    }

private:
    DeploymentConfig _previous;
};

TEST_F(LocalizedDocumentsTest, ServerFirstThenThePackagedTexts)
{
    struct Served
    {
        QString path;
        QByteArray body;
    };
    struct Case
    {
        const char *name;
        QString setting; // empty: not set
        QString localeLanguage;
        QList<Served> served;
        QString prefix;
        QString text;
        QStringList asked;
    };
    const QString terms = kTermsOfUseDocument;
    const QString de = QStringLiteral("/terms_of_use/terms_of_use_de");
    const QString en = QStringLiteral("/terms_of_use/terms_of_use_en");
    // Left null on purpose: serving it means 404.
    const QByteArray missing;
    // The setting wins over the locale: with "de" set and locale "en", the German path is asked
    // first. English is tried on the server only when the first fetch fails; an empty 200 counts
    // as an answer and leads straight to the assets. Without a setting, the locale's old codes are
    // mapped before the path is built, so "iw" asks for ..._he and "mo" for ..._ro.
    const Case cases[] = {
        { "the server's text of the setting's language",
          "de",
          "en",
          { { de, "Vom Server ü" } },
          terms,
          "Vom Server ü",
          { de } },
        { "the server's English when the language's fetch fails",
          "de",
          "en",
          { { de, missing }, { en, "From the server" } },
          terms,
          "From the server",
          { de, en } },
        { "an empty answer goes to the language's asset, not the server's English",
          "de",
          "en",
          { { de, "" }, { en, "From the server" } },
          terms,
          "Nutzungsbedingungen aus dem Paket",
          { de } },
        { "both fetches fail: the language's asset",
          "de",
          "en",
          {},
          terms,
          "Nutzungsbedingungen aus dem Paket",
          { de, en } },
        { "no asset of the language: the English asset",
          "de",
          "en",
          {},
          kLicenceDocument,
          "Licence from the package",
          { QStringLiteral("/licence/licence_de"), QStringLiteral("/licence/licence_en") } },
        { "no setting: the locale's language, deprecated code replaced",
          "",
          "iw",
          { { QStringLiteral("/terms_of_use/terms_of_use_he"), "מהשרת" } },
          terms,
          "מהשרת",
          { QStringLiteral("/terms_of_use/terms_of_use_he") } },
        { "no setting and nothing served",
          "",
          "mo",
          {},
          terms,
          "Terms of use from the package",
          { QStringLiteral("/terms_of_use/terms_of_use_ro"), en } },
    };
    // Cases share one gateway, so the paths a case served are set back to 404 at its end.
    // Otherwise the English text of the second case would still answer in the fourth, where both
    // fetches must fail.
    for (const Case &c : cases) {
        gateway.clearLog();
        // The paths in the table start with a slash as requests do, and serve adds its own, so
        // mid(1) drops the first.
        for (const Served &served : c.served)
            serve(served.path.mid(1), served.body);
        // Removed instead of set to an empty string, so that the key is really absent.
        if (c.setting.isEmpty())
            settings.values.remove(QStringLiteral("language"));
        else
            settings.values.insert(QStringLiteral("language"), c.setting);
        const QString text
            = await(loadLocalizedTextFromFile(*context, l10n::Locale(c.localeLanguage), c.prefix));
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(asked(), c.asked) << c.name;
        // Each case serves its own documents only.
        for (const Served &served : c.served)
            serve(served.path.mid(1), missing);
    }
}

// A document server that does not answer has 3 s in all, while the page shows its spinner:
// each attempt would wait for the stall time-out of a minute, and each failed one be tried again
// after 1, 3 and 5 s, in both languages.
TEST_F(LocalizedDocumentsTest, ASilentServerGivesWayToThePackagedTextAfterThreeSeconds)
{
    settings.values.insert(QStringLiteral("language"), QStringLiteral("de"));
    // Both languages hang, so a quick English answer cannot hide a missing time limit.
    for (const char *language : { "de", "en" })
        gateway.fail("GET", QStringLiteral("/terms_of_use/terms_of_use_") + QLatin1String(language),
                     Fault::hang());
    // Starts the load without waiting for it, which leaves the test free to move the clock.
    Pending<QString> load(loadLocalizedTextFromFile(*context, l10n::Locale(QStringLiteral("en")),
                                                    kTermsOfUseDocument));
    // Each turn pumps events for 10 ms and moves the clock by 100 ms, so a limit of 3 s takes 30
    // turns and about 0.3 s of pumping. The loop ends early once the load is done.
    for (auto passed = 0ms; passed < kDocumentServerTimeout && !load.done(); passed += 100ms) {
        pumpFor(10ms);
        clock.advance(100ms);
    }
    // An assertion that stops the test, because the result below can be read only from a finished
    // load.
    ASSERT_TRUE(load.wait()) << "still waiting for the server after 3 s";
    EXPECT_EQ(load.get(), QStringLiteral("Nutzungsbedingungen aus dem Paket"));
}

TEST_F(LocalizedDocumentsTest, NoEnglishAssetFails)
{
    settings.values.insert(QStringLiteral("language"), QStringLiteral("de"));
    // With nothing served and no asset in either language, the caller gets an exception, not an
    // empty text.
    EXPECT_THROW(await(loadLocalizedTextFromFile(*context, l10n::Locale(QStringLiteral("en")),
                                                 kChannelDisclaimerDocument)),
                 AssetNotFoundException);
}

} // namespace
} // namespace vx::test
