// The one reader of JSON text from outside: unpaired surrogate escapes, the nesting limit and
// hostile input.
#include "mappers/json_mapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace vx {
namespace {

// Builds a closed text whose innermost array is empty: nestedArrays(2) gives [[]], for which
// depthOf returns 2. A depth of 0 gives an empty string, which is not JSON, so callers pass at
// least 1.
std::string nestedArrays(int depth)
{
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

// {"a":{"a":...{"a":1}...}}
std::string nestedObjects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"a":)";
    // The number at the centre adds no level: nestedObjects(2) gives {"a":{"a":1}}, for which
    // depthOf returns 2. Array and object rows can therefore use the same numbers around the
    // limit.
    text += '1';
    text += std::string(std::size_t(depth), '}');
    return text;
}

// The deepest nesting of arrays and objects in a value.
int depthOf(const Json &value)
{
    // A plain value counts 0 and an empty array or object counts 1, so [[],1] has depth 2. The
    // function recurses once per level and is called here on values the reader has accepted, whose
    // depth is bounded.
    if (!value.is_structured())
        return 0;
    int deepest = 0;
    for (const Json &element : value)
        deepest = std::max(deepest, depthOf(element));
    return deepest + 1;
}

QString textOf(const Json &value)
{
    // get_ref borrows the stored string without a copy and throws if the value is not a string.
    // Passing the size explicitly keeps a zero byte inside the text from ending it.
    const std::string &utf8 = value.get_ref<const std::string &>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

TEST(UntrustedJson, UnpairedSurrogateEscapesReadAsReplacementCharacters)
{
    struct Case
    {
        const char *name;
        const char *json;
        QString text;
    };
    // In UTF-16 this character is the pair D83D DE00, the same two halves the escapes below spell
    // out, so a joined pair compares equal to it.
    const QString face = QStringLiteral("\U0001F600");
    const QChar lost = QChar::ReplacementCharacter;
    const Case cases[] = {
        { "high half at the end", R"("ab\ud83d")", QStringLiteral("ab") + lost },
        { "high half before a letter", R"("\ud83dx")", lost + QStringLiteral("x") },
        { "high half in capitals", R"("\uD83D")", QString(lost) },
        { "low half alone", R"("\ude00!")", lost + QStringLiteral("!") },
        { "low half before high half", R"("\ude00\ud83d")", QString(lost) + lost },
        { "high half before another escape", R"("\ud83d\n")", lost + QStringLiteral("\n") },
        { "high half before a plain character", R"("\ud83d\u0041")", lost + QStringLiteral("A") },
        { "two high halves, then a low one", R"("\ud83d\ud83d\ude00")", lost + face },
        { "a pair stays one character", R"("\ud83d\ude00")", face },
        { "a pair in capitals", R"("\uD83D\uDE00")", face },
        { "escaped backslash, then letters", R"("\\ud83d")", QStringLiteral("\\ud83d") },
        { "cut inside an emoji nickname", R"("Zo\u00eb \ud83d")",
          QStringLiteral("Zo\u00eb ") + lost },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json value;
        // Has to be an ASSERT: after a failed read the value would still be null, and textOf would
        // throw on it.
        ASSERT_NO_THROW(value = json::parseUntrusted(c.json));
        EXPECT_EQ(textOf(value), c.text);
        // What was read is valid UTF-8 again, so it can be written and stored.
        EXPECT_EQ(json::parseUntrusted(json::dump(value)), value);
    }
}

TEST(UntrustedJson, UnpairedSurrogatesInKeysAndDeepMembers)
{
    const Json value = json::parseUntrusted(
        R"({"\ud83d": [{"name": "a\udc00b"}], "k": "[\"\ud83d\"]", "n": 1})");
    const QString lost(QChar::ReplacementCharacter);
    // The value is const, and nlohmann's const operator[] must not be called with a missing key,
    // so the test stops here unless the replaced key exists.
    ASSERT_TRUE(value.contains((lost).toStdString()));
    EXPECT_EQ(textOf(value[lost.toStdString()][0]["name"]), QStringLiteral("a") + lost + "b");
    // A JSON text inside a string holds a lone escape of its own, read again later.
    EXPECT_EQ(json::read<QStringList>(value["k"]), QStringList { lost });
    EXPECT_EQ(value["n"], 1);
}

TEST(UntrustedJson, NestingDeeperThanTheLimitIsRefused)
{
    // Ties the literal 128 and 129 in the rows and the number in the expected message to the
    // constant. Whoever changes the limit has to change them together.
    EXPECT_EQ(json::kMaxJsonDepth, 128);
    struct Case
    {
        const char *name;
        std::string json;
        bool accepted;
    };
    // Depth is counted along one path, not summed. The message row has two objects around 127
    // arrays, 129 levels, and is refused; the siblings have one array around 127, 128 levels, and
    // pass although 255 arrays are opened. In the last row the escaped quote keeps the string
    // open, so its brackets and braces are text and the depth is 1.
    const Case cases[] = {
        { "arrays at the limit", nestedArrays(128), true },
        { "objects at the limit", nestedObjects(128), true },
        { "arrays one past the limit", nestedArrays(129), false },
        { "objects one past the limit", nestedObjects(129), false },
        { "ten thousand arrays", nestedArrays(10000), false },
        { "ten thousand open arrays", std::string(10000, '['), false },
        { "deep member of a message",
          R"({"id": "m1", "metadata": {"a": )" + nestedArrays(127) + "}}", false },
        { "siblings each at the limit", "[" + nestedArrays(127) + "," + nestedArrays(127) + "]",
          true },
        { "brackets inside a text", "[\"" + std::string(500, '[') + "\\\"{{{{\"]", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            Json value;
            ASSERT_NO_THROW(value = json::parseUntrusted(c.json));
            EXPECT_LE(depthOf(value), 128);
            continue;
        }
        try {
            json::parseUntrusted(c.json);
            ADD_FAILURE() << "read";
        } catch (const JsonMappingException &e) {
            // The 10000 arrays left open must give this message too, not the one for invalid text,
            // so the limit has to take effect before the missing end is noticed.
            EXPECT_EQ(e.message(), QStringLiteral("JSON nested deeper than 128 levels"));
        }
    }
}

TEST(UntrustedJson, EveryEntryRefusesWhatTheReaderRefuses)
{
    const std::string deep = nestedArrays(10000);
    // Two objects around the deep arrays, so the text starts like an ordinary message and the
    // excess lies in a member.
    const std::string deepMember = R"({"text": "t", "object": {"a": )" + deep + "}}";
    EXPECT_THROW(json::parse(std::string_view(deep)), JsonMappingException);
    EXPECT_THROW(json::parse(QString::fromStdString(deep)), JsonMappingException);
    EXPECT_THROW(json::parse(QByteArray::fromStdString(deep)), JsonMappingException);
    // Json(deepMember) is a string value, not a parsed object; read parses the text within it, and
    // that inner parse must obey the same limit.
    EXPECT_THROW(json::read<Json>(Json(deepMember)), JsonMappingException)
        << "an object kept as text";
    EXPECT_THROW(json::read<QStringList>(Json(deep)), JsonMappingException);
    // objectOfText does not throw: a refused text comes back as an empty object. tryParseUntrusted
    // below reports the refusal through a result that tests false.
    EXPECT_EQ(json::objectOfText(QString::fromStdString(deepMember)), Json::object());
    EXPECT_FALSE(json::tryParseUntrusted(deep));

    // The bytes EF BF BD are the replacement character in UTF-8. A lone half costs one character,
    // while the member itself survives.
    EXPECT_EQ(json::objectOfText(QStringLiteral(R"({"alias": "\ud83d"})")),
              Json({ { "alias", "\xef\xbf\xbd" } }))
        << "a stored document keeps its members";
    EXPECT_EQ(json::tryParseUntrusted(R"(["\ud83d"])"), Json::array({ "\xef\xbf\xbd" }));
}

TEST(UntrustedJson, InvalidTextIsRefusedWithTheReason)
{
    const char *const texts[] = {
        "",        "{",          "<html>", R"({"a": 1} x)", "[1,]", "\"\\ud83d\\u12\"",
        "\"\\x\"", "\"Zo\xeb\"", "\"\\",   "[\"\\ud83d",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        try {
            json::parseUntrusted(text);
            ADD_FAILURE() << "read";
        } catch (const JsonMappingException &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("not valid JSON text: ")))
                << e.message().toStdString();
        }
        EXPECT_FALSE(json::tryParseUntrusted(text));
    }
}

// Real texts, mutated at random a few thousand times: each read gives a value whose written text
// reads back to the same text, or a JsonMappingException; never a crash or another exception.
TEST(UntrustedJson, MutatedSamplesReadOrFailCleanly)
{
    // The samples mix nested containers, null, fractions, an exponent, surrogate escapes and a
    // JSON text kept inside a string, so that edits land in many kinds of token.
    const std::string samples[] = {
        R"({"id":"5f1c2e100001","receiver":"me-4711","sender":"u-3","content":"U2FsdGVkX1+vu",)"
        R"("createDate":1700000000000,"userTime":1700000000000,"type":"FILE_MESSAGE",)"
        R"("metadata":{"mediaFiles":[{"id":"f1a","name":"IMG_2041.jpg","mediaType":"IMAGE",)"
        R"("order":0,"blurHash":"LEHV6nWB2yk8pyo0adR*.7kCMdnj","aspectRatio":1.3333}],)"
        R"("client-version":"1.4.2"},"receiveStatus":"RECEIVED"})",
        R"({"status":200,"entity":{"meta":{"status":"OK"},"data":[{"serverId":"s-1",)"
        R"("alias":"Zo\u00eb \ud83d\ude00","onlineStatus":"ONLINE","lastSeen":null,)"
        R"("options":"{\"messagesLifetimeDuration\":60}"},{"serverId":"s-2","alias":"\u0905)"
        R"(\u0928\u093f\u0932","isBlocked":true}]}})",
        R"({"status":40300,"entity":{"meta":{"status":"ERROR","message":"Forbidden"},)"
        R"("data":{"ids":["a","b"],"count":-1.5e3,"nested":[[1,[2,[3,{}]]],true,false]}}})",
    };
    // The run of 200 brackets passes the limit by itself when it lands between tokens, but is
    // plain text inside a string. The zero byte needs the count constructor, since a literal would
    // end at it.
    const std::string pieces[] = {
        "[",
        "]",
        "{",
        "}",
        "\"",
        "\\",
        ",",
        ":",
        "\\u",
        "\\ud83d",
        "\\ude00",
        "\\uD83D\\uDE00",
        "\\\\",
        "null",
        "1e999",
        "-",
        "\xff",
        std::string(1, '\0'),
        std::string(200, '['),
        std::string(130, '{'),
        "\"a\":",
    };
    // The fixed seed makes the sequence repeatable, so a failing text turns up again on the next
    // run. Adding a piece or a draw changes the texts that follow.
    std::mt19937 random(20260301);
    // Gives 0 to n - 1; the test for 0 avoids a division by zero.
    const auto below = [&](std::size_t n) {
        return n == 0 ? std::size_t(0) : std::size_t(random() % n);
    };
    int read = 0;
    int refused = 0;
    for (const std::string &sample : samples) {
        for (int round = 0; round < 2000; ++round) {
            std::string text = sample;
            const int edits = 1 + int(below(4));
            for (int edit = 0; edit < edits; ++edit) {
                // The position may equal the size. insert, erase and substr accept that, and it
                // also works once a cut has emptied the text: below(1) is 0.
                const std::size_t at = below(text.size() + 1);
                switch (below(5)) {
                case 0: // insert a piece
                    text.insert(at, pieces[below(std::size(pieces))]);
                    break;
                case 1: // replace one byte
                    // At the end there is no byte to replace, so the edit does nothing.
                    if (at < text.size())
                        text[at] = char(random());
                    break;
                case 2: // remove a run
                    text.erase(at, below(16));
                    break;
                case 3: // repeat a run
                    text.insert(at, text.substr(at, below(64)));
                    break;
                default: // cut the end
                    text.resize(at);
                    break;
                }
            }
            try {
                const Json value = json::parseUntrusted(text);
                ++read;
                // A failed ASSERT leaves the whole test, so the first bad text is reported and not
                // thousands of them.
                ASSERT_LE(depthOf(value), json::kMaxJsonDepth) << text;
                const std::string written = json::dump(value, JsonTextForm::Compact);
                // The mutated text may differ from the written one in spacing or escapes, so the
                // written form is compared with its own second reading.
                ASSERT_EQ(json::dump(json::parseUntrusted(written), JsonTextForm::Compact), written)
                    << text;
            } catch (const JsonMappingException &e) {
                ++refused;
                ASSERT_FALSE(e.message().isEmpty()) << text;
            }
        }
    }
    // Both outcomes were reached, so the mutations tested something.
    EXPECT_GT(read, 100);
    // Three samples of 2000 rounds make 6000 outcomes, and 100 is a low floor that leaves room for
    // changes to the samples or the reader.
    EXPECT_GT(refused, 100);
}

} // namespace
} // namespace vx
