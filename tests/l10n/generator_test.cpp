/*
 * Runs the Python catalogue generator as a child process and judges it by its exit code and error
 * output. The shipped data must be accepted, while faulty locale files and key lists must end with
 * code 1 and a fitting message. The two rejection tests share generate; paths come in through the
 * VX_ macros, and results go to temporary directories.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct GeneratorRun
{
    // -1 when the process did not start, finish in time or exit normally, so it cannot be mistaken
    // for the 1 of a rejection.
    int exitCode;
    QString errors;
};

// Runs the build's catalogue check over `files` (relative to the bad fixtures).
GeneratorRun generate(const QStringList &files, const QString &keys = QStringLiteral(VX_L10N_KEYS))
{
    // Deleted with its contents when the function returns; callers see only the exit code and the
    // errors.
    QTemporaryDir out;
    QStringList args { QStringLiteral(VX_L10N_GENERATOR), QStringLiteral("--keys"), keys,
                       QStringLiteral("--out"), out.path() };
    // With no files the command line ends after the output directory, which is how the key list is
    // tested alone.
    for (const QString &file : files)
        args << QDir(QStringLiteral(VX_L10N_BAD)).filePath(file);
    QProcess process;
    process.start(QStringLiteral(VX_PYTHON), args);
    // The limit is in milliseconds, so a hanging generator fails the test after a minute.
    if (!process.waitForFinished(60'000))
        return { -1, QStringLiteral("generator did not finish") };
    // An exit code means something only after a normal exit; a crash is mapped to -1.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             QString::fromUtf8(process.readAllStandardError()) };
}

TEST(CatalogueCheck, AcceptsTheShippedData)
{
    QTemporaryDir out;
    QProcess process;
    // Started directly because generate does not pass --accessor.
    process.start(QStringLiteral(VX_PYTHON),
                  { QStringLiteral(VX_L10N_GENERATOR), QStringLiteral("--keys"),
                    QStringLiteral(VX_L10N_KEYS), QStringLiteral("--out"), out.path(),
                    QStringLiteral("--accessor"), QStringLiteral(VX_L10N_EN) });
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Exit code 0 alone would not show that anything was written.
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("l10n/s.h"))));
}

TEST(CatalogueCheck, RejectsInconsistentLocaleFiles)
{
    struct Case
    {
        const char *file;
        const char *message;
    };
    // The message matters as much as the code, since Python also exits with 1 on an uncaught
    // exception.
    const Case cases[] = {
        { "unknown_key/de.json", "key 'notAKey' is not in the master list" },
        { "wrong_argument_count/de.json", "template 'indexOfAmount' takes 3 arguments" },
        { "template_as_text/de.json", "template 'indexOfAmount' must be an object" },
        { "text_as_template/de.json", "'cancelButton' is a fixed text" },
        { "argument_out_of_range/de.json", "template 'typingOne' uses argument {2} of 1" },
        { "english_differs/en.json", "must equal its English text" },
        { "unknown_locale/xx.json", "unknown locale 'xx'" },
        { "misnamed_file/deutsch.json", "must be named de.json" },
    };
    for (const Case &c : cases) {
        // One file per run, so that an error in one fixture cannot stand in for another.
        const GeneratorRun run = generate({ QString::fromLatin1(c.file) });
        EXPECT_EQ(run.exitCode, 1) << c.file;
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.message)))
            << c.file << ": " << run.errors.toStdString();
    }
}

TEST(CatalogueCheck, RejectsAnInconsistentKeyList)
{
    QTemporaryDir dir;
    const QString keys = dir.filePath(QStringLiteral("keys.json"));
    struct Case
    {
        const char *json;
        const char *message;
    };
    // Each list breaks a single rule. The key "load" is refused because S already has a function
    // of that name.
    const Case cases[] = {
        { R"([{"key": "a", "kind": "text", "args": 0, "en": "A"},
             {"key": "a", "kind": "text", "args": 0, "en": "B"}])",
          "key 'a' appears twice" },
        { R"([{"key": "a", "kind": "template", "args": 2, "en": "{1} only"}])",
          "must use each of its 2 arguments" },
        { R"([{"key": "a", "kind": "text", "args": 0, "en": "{1}"}])", "holds an argument" },
        { R"([{"key": "load", "kind": "text", "args": 0, "en": "Load"}])", "clashes" },
    };
    for (const Case &c : cases) {
        // The same path serves each case, so Truncate is needed to drop the previous JSON.
        QFile file(keys);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.json);
        // Closing flushes the text to disk before the child process reads it.
        file.close();
        const GeneratorRun run = generate({}, keys);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.message)))
            << run.errors.toStdString();
    }
}

} // namespace
