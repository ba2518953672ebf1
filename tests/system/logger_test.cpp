/*
 * Checks what a Logger appends to its file, and when. A call passes the level filter, gathers
 * error text and stack, and ends as one framed block; blocks() reads the file back and splits it
 * into such blocks, whose error, stack, time and message parts the tests compare. The minimum
 * level is static and shared by all loggers, so tests that need lower levels lower it first and
 * TearDown() puts it back. Other tests cover threads writing together and files that cannot be
 * opened.
 */
#include "system/logger.h"

#include "fake_clock.h"
#include "log_file_reader.h"
#include "utils/exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace vx {

// Outside the anonymous namespace, so that its name is exported and shows in stack frames.
[[gnu::noinline]] void callLoggerEntryPoint(Logger &logger, int entryPoint)
{
    // Each number from 0 to 6 makes one direct call, so this function is the caller that belongs
    // in frame #0. Other numbers log nothing. A new entry point needs a case here and a higher
    // kEntryPoints in the test below.
    switch (entryPoint) {
    case 0:
        logger.log(LogLevel::info, "log");
        break;
    case 1:
        logger.v("v");
        break;
    case 2:
        logger.d("d");
        break;
    case 3:
        logger.i("i");
        break;
    case 4:
        logger.w("w");
        break;
    case 5:
        logger.e("e");
        break;
    case 6:
        logger.f("f");
        break;
    }
    // Keeps the calls above from being tail calls.
    asm volatile("");
}

namespace {

// An exception for these tests only. Its bare type name is expected in front of its text, as in
// "SampleError: it broke".
VX_DECLARE_EXCEPTION(SampleError, Exception)

class LoggerTest : public ::testing::Test
{
protected:
    // Some tests lower the static level to info or verbose; left so, it would let more records
    // through in the tests that rely on error.
    void TearDown() override { Logger::setGlobalLevel(LogLevel::error); }

    QString path() const { return _dir.filePath(QStringLiteral("linux_COMMON.log")); }
    // Reads the file anew on each call, so the result shows what has been written up to that
    // moment, even while the logger is still alive.
    QList<test::LogBlock> blocks() const
    {
        return test::parseLogBlocks(test::plainLogLines(path()));
    }

    QTemporaryDir _dir;
};

TEST_F(LoggerTest, OnlyLevelsFromTheGlobalLevelUpReachTheFile)
{
    struct Case
    {
        LogLevel global;
        LogLevel level;
        bool written;
    };
    const Case cases[] {
        { LogLevel::error, LogLevel::verbose, false },
        { LogLevel::error, LogLevel::debug, false },
        { LogLevel::error, LogLevel::info, false },
        { LogLevel::error, LogLevel::warning, false },
        { LogLevel::error, LogLevel::error, true },
        { LogLevel::error, LogLevel::fatal, true },
        { LogLevel::info, LogLevel::debug, false },
        { LogLevel::info, LogLevel::info, true },
        { LogLevel::info, LogLevel::warning, true },
    };
    for (const Case &c : cases) {
        // Without this, records of the case before would make the size check pass for a level that
        // wrote nothing.
        QFile::remove(path());
        Logger logger(Module::COMMON, path(), 0);
        // Set after the logger is built: a change of the global level has to reach loggers that
        // exist already.
        Logger::setGlobalLevel(c.global);
        logger.log(c.level, "message");
        // A file that does not exist has size 0 too, so the check does not depend on whether the
        // logger creates its file early.
        EXPECT_EQ(QFileInfo(path()).size() > 0, c.written) << int(c.global) << " " << int(c.level);
        EXPECT_EQ(logger.isEnabled(c.level), c.written);
    }
}

TEST_F(LoggerTest, ShortHandsLogAtTheirLevel)
{
    // At the usual level, error, the first four calls would be dropped and only two blocks would
    // be left.
    Logger::setGlobalLevel(LogLevel::verbose);
    Logger logger(Module::COMMON, path(), 0);
    logger.v("v");
    logger.d("d");
    logger.i("i");
    logger.w("w");
    logger.e("e");
    logger.f("f");
    const QStringList expected { QStringLiteral("v"),   QStringLiteral("🐛 d"),
                                 QStringLiteral("💡 i"), QStringLiteral("⚠️ w"),
                                 QStringLiteral("⛔ e"), QStringLiteral("👾 f") };
    const auto all = blocks();
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(all.size(), expected.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(all.at(i).message, QStringList { expected.at(i) });
}

TEST_F(LoggerTest, ErrorWithoutErrorObjectShowsUpToThreeFramesOfTheCaller)
{
    Logger logger(Module::COMMON, path(), 0);
    logger.e("something failed\nsecond line");
    const auto all = blocks();
    ASSERT_EQ(all.size(), 1);
    const test::LogBlock &block = all.first();
    EXPECT_TRUE(block.error.isEmpty());
    // How deep the real stack is depends on the build and the test runner, so only the bounds are
    // fixed: at least one frame, at most three.
    ASSERT_GE(block.stack.size(), 1);
    ASSERT_LE(block.stack.size(), 3);
    for (qsizetype i = 0; i < block.stack.size(); ++i)
        EXPECT_TRUE(block.stack.at(i).startsWith(QStringLiteral("#%1   ").arg(i)));
    // The mark is repeated on each line of the message, not just on the first.
    EXPECT_EQ(
        block.message,
        (QStringList { QStringLiteral("⛔ something failed"), QStringLiteral("⛔ second line") }));
}

TEST_F(LoggerTest, EveryEntryPointShowsItsCallerAsTheFirstFrame)
{
    // All seven calls have to be written, including those below error.
    Logger::setGlobalLevel(LogLevel::verbose);
    Logger logger(Module::COMMON, path(), 0);
    constexpr int kEntryPoints = 7;
    for (int entryPoint = 0; entryPoint < kEntryPoints; ++entryPoint)
        callLoggerEntryPoint(logger, entryPoint);
    const auto all = blocks();
    // Also guards the constant: with kEntryPoints at 8 the last call would match no case, and 7
    // blocks would face an expected 8.
    ASSERT_EQ(all.size(), kEntryPoints);
    for (const auto &block : all) {
        ASSERT_FALSE(block.stack.isEmpty());
        // Frame #0 must be the function that called the logger, with the logger's own frames left
        // out. The comparison stops at the opening bracket, so the spelling of the parameter types
        // does not matter.
        EXPECT_TRUE(
            block.stack.first().startsWith(QStringLiteral("#0   vx::callLoggerEntryPoint(")))
            << block.stack.first().toStdString();
    }
}

TEST_F(LoggerTest, ErrorAndStackTraceShowErrorTextTenFramesTimeAndMessage)
{
    Logger logger(Module::COMMON, path(), 0);
    QStringList trace;
    // Twelve frames are given and ten expected: frame0() to frame9() stay, frame10() and frame11()
    // are cut. A record with an error thus has a higher limit than the three frames of one
    // without.
    for (int i = 0; i < 12; ++i)
        trace << QStringLiteral("frame%1()").arg(i);
    // The exception brings frames of its own, but a trace handed over explicitly takes their
    // place.
    logger.e("Error in Action X", SampleError(QStringLiteral("it broke")), trace);
    const auto all = blocks();
    ASSERT_EQ(all.size(), 1);
    const test::LogBlock &block = all.first();
    EXPECT_EQ(block.error, QStringList { QStringLiteral("SampleError: it broke") });
    ASSERT_EQ(block.stack.size(), 10);
    EXPECT_EQ(block.stack.first(), QStringLiteral("#0   frame0()"));
    EXPECT_EQ(block.stack.last(), QStringLiteral("#9   frame9()"));
    EXPECT_FALSE(block.time.isEmpty());
    EXPECT_EQ(block.message, QStringList { QStringLiteral("⛔ Error in Action X") });
}

TEST_F(LoggerTest, ErrorObjects)
{
    struct Case
    {
        const char *name;
        LogError error;
        QString text;
    };
    // Own exceptions show their bare name, standard ones the name with its namespace. For an
    // exception pointer the type has to be found from what it holds; the int 42 has neither a name
    // to show nor a what(), so a fixed text stands in.
    const Case cases[] {
        { "own exception", LogError(SampleError(QStringLiteral("bad"))),
          QStringLiteral("SampleError: bad") },
        { "standard exception", LogError(std::runtime_error("boom")),
          QStringLiteral("std::runtime_error: boom") },
        { "exception pointer",
          LogError(std::make_exception_ptr(StateError(QStringLiteral("late")))),
          QStringLiteral("StateError: late") },
        { "thrown non-exception", LogError(std::make_exception_ptr(42)),
          QStringLiteral("Unknown error") },
        { "text", LogError(QStringLiteral("plain")), QStringLiteral("plain") },
    };
    for (const Case &c : cases) {
        QFile::remove(path());
        Logger logger(Module::COMMON, path(), 0);
        logger.e("m", c.error);
        const auto all = blocks();
        ASSERT_EQ(all.size(), 1) << c.name;
        EXPECT_EQ(all.first().error, QStringList { c.text }) << c.name;
    }
    // A null pointer counts as no error at all, not as an unknown one.
    EXPECT_FALSE(LogError(std::exception_ptr()).isSet());
}

TEST_F(LoggerTest, OwnExceptionWithoutExplicitStackShowsWhereItWasMade)
{
    // Made before the logger and apart from the call that logs it, since the frames expected are
    // those recorded at construction.
    const SampleError error(QStringLiteral("bad"));
    ASSERT_FALSE(error.stackFrames().isEmpty());
    Logger logger(Module::COMMON, path(), 0);
    logger.e("m", error);
    const auto all = blocks();
    ASSERT_EQ(all.size(), 1);
    // mid() returns fewer entries if the stack is shorter than ten, so the comparison fits either
    // way.
    const QStringList frames = error.stackFrames().mid(0, 10);
    ASSERT_EQ(all.first().stack.size(), frames.size());
    // The number goes in first and the frame last, so a percent sign within a frame cannot be
    // taken for a placeholder.
    for (qsizetype i = 0; i < frames.size(); ++i)
        EXPECT_EQ(all.first().stack.at(i), QStringLiteral("#%1   %2").arg(i).arg(frames.at(i)));
}

TEST_F(LoggerTest, JsonMessagesAreIndentedByTwoBlanks)
{
    struct Case
    {
        const char *name;
        nlohmann::ordered_json json;
        QStringList lines;
    };
    // ordered_json keeps "z" ahead of "a", where plain json would sort them. A string at the top
    // level loses its quotes, while strings inside a structure keep theirs. The byte 0xff is not
    // valid UTF-8, and the library's default dump() would throw on it; U+FFFD is expected in its
    // place.
    const Case cases[] {
        { "map keeps key order",
          nlohmann::ordered_json { { "z", 1 }, { "a", { true, nullptr } } },
          { QStringLiteral("{"), QStringLiteral("  \"z\": 1,"), QStringLiteral("  \"a\": ["),
            QStringLiteral("    true,"), QStringLiteral("    null"), QStringLiteral("  ]"),
            QStringLiteral("}") } },
        { "list",
          nlohmann::ordered_json::array({ 1, "x" }),
          { QStringLiteral("["), QStringLiteral("  1,"), QStringLiteral("  \"x\""),
            QStringLiteral("]") } },
        { "string is its text",
          nlohmann::ordered_json("just text"),
          { QStringLiteral("just text") } },
        { "number", nlohmann::ordered_json(12.5), { QStringLiteral("12.5") } },
        { "invalid UTF-8 is replaced",
          nlohmann::ordered_json { { "k", std::string("a\xff") } },
          { QStringLiteral("{"), QStringLiteral("  \"k\": \"a\uFFFD\""), QStringLiteral("}") } },
    };
    for (const Case &c : cases) {
        QFile::remove(path());
        Logger logger(Module::COMMON, path(), 0);
        logger.e(c.json);
        const auto all = blocks();
        ASSERT_EQ(all.size(), 1) << c.name;
        QStringList expected;
        // The mark comes before the indent, so a nested line has three blanks after it: one from
        // the mark, two from the JSON.
        for (const QString &line : c.lines)
            expected << QStringLiteral("⛔ ") + line;
        EXPECT_EQ(all.first().message, expected) << c.name;
    }
    // Plain json is a type of its own next to ordered_json and has to be accepted too. With a
    // single key, its sorting cannot affect the result.
    const nlohmann::json plain { { "b", 2 } };
    QFile::remove(path());
    Logger logger(Module::COMMON, path(), 0);
    logger.e(plain);
    EXPECT_EQ(blocks().first().message,
              (QStringList { QStringLiteral("⛔ {"), QStringLiteral("⛔   \"b\": 2"),
                             QStringLiteral("⛔ }") }));
}

TEST_F(LoggerTest, TimeLineShowsLocalTimeAndTimeSinceTheStart)
{
    test::FakeClock clock;
    const qint64 start = clock.monotonicMs();
    // Moves the clock away from its start, so that the two possible origins differ. Counting from
    // the clock's start would give 0:02:18.004; counting from the constructor's third argument
    // gives 0:02:13.004.
    clock.advance(5s);
    Logger logger(Module::COMMON, path(), start + 5000);
    clock.advance(2min + 13s + 4ms);
    logger.e("m");
    // The last three digits are zeros because the clock was moved in whole milliseconds.
    const QString expected = clock.now().toString(QStringLiteral("HH:mm:ss.zzz"))
        + QStringLiteral(" (+0:02:13.004000)");
    ASSERT_EQ(blocks().size(), 1);
    EXPECT_EQ(blocks().first().time, expected);
}

TEST_F(LoggerTest, AppendsToExistingContent)
{
    {
        // The inner scope closes the file, so its text is on disk before the logger appends.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier run\n");
    }
    Logger logger(Module::COMMON, path(), 0);
    logger.e("now");
    // Read while the logger is still alive: a record must have reached the file by the time e()
    // returns.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("earlier run\n"));
    EXPECT_TRUE(content.contains("now"));
}

TEST_F(LoggerTest, RecordsOfConcurrentThreadsStayWholeAndInOrder)
{
    Logger logger(Module::DB, path(), 0);
    constexpr int kThreads = 4;
    constexpr int kRecords = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied, because the loop variable changes while the threads run; the logger is
        // shared by reference on purpose.
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < kRecords; ++i)
                logger.e(QStringLiteral("%1 %2\nline two").arg(t).arg(i));
        });
    }
    // All threads must have ended before the file is read, or records would be missing from the
    // count.
    for (auto &thread : threads)
        thread.join();
    const auto all = blocks();
    ASSERT_EQ(all.size(), kThreads * kRecords);
    // The next record number expected from each thread. Threads may mix in any order, but within
    // one thread the numbers have to run 0, 1, 2 and so on.
    int next[kThreads] {};
    for (const auto &block : all) {
        ASSERT_EQ(block.message.size(), 2);
        // mid(2) takes off the mark and its blank, one UTF-16 unit each: "⛔ 3 17" becomes "3 17",
        // record 17 of thread 3.
        const QStringList parts = block.message.first().mid(2).split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 2);
        const int t = parts.at(0).toInt();
        EXPECT_EQ(parts.at(1).toInt(), next[t]++);
    }
}

TEST_F(LoggerTest, FailureToWriteIsPrintedAndNeverThrown)
{
    // A path below a regular file can never be opened.
    QFile blocker(_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString badPath = blocker.fileName() + QStringLiteral("/x.log");
    Logger logger(Module::COMMON, badPath, 0);
    // Started after the logger is built, so only what e() prints is caught.
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(logger.e("lost", std::runtime_error("x")));
    const std::string out = testing::internal::GetCapturedStdout();
    // The notice has to name the file, so that a reader can tell which log is failing.
    EXPECT_NE(out.find("x.log"), std::string::npos) << out;
    EXPECT_EQ(out.find("lost"), std::string::npos) << "the record itself is not printed";
}

TEST_F(LoggerTest, RecoversWhenTheFileBecomesWritable)
{
    const QString dir = _dir.filePath(QStringLiteral("later"));
    const QString file = dir + QStringLiteral("/linux_WS.log");
    Logger logger(Module::WS, file, 0);
    testing::internal::CaptureStdout();
    // The folder does not exist yet, so this record is lost. Output is captured only to keep the
    // notice out of the test's own.
    logger.e("first");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(QDir().mkpath(dir));
    logger.e("second");
    const auto all = test::parseLogBlocks(test::plainLogLines(file));
    // The logger has to try the file again after a failure. The first record is not kept for
    // later, so only the second one arrives.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().message, QStringList { QStringLiteral("⛔ second") });
}

} // namespace
} // namespace vx
