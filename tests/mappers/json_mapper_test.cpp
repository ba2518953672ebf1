/*
 * Exercises the field-table mapper by reading JSON text into small structs and writing them back.
 * VX_JSON_MAPPING ties each key to a member and its rules for defaults, aliases and omission;
 * Sample's table combines them, and Linked's takes its default from a function at run time. One
 * table of texts, kReadCases, feeds both the ordinary reading and the comparison with the fast
 * reading, which may decline a text but must not read it differently. Bad input is expected as
 * JsonMappingException; the fast reading reports it by giving no result. The one global the tests
 * change is gLinkBase, which its test restores.
 */
#include "mappers/json_field_table.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace vx {

VX_ENUM(Shade, RED, GREEN, inBlue)

struct Part
{
    QString name;
    // Optional with no default in the table, so a missing key reads as none and none is written as
    // null; `name`, a plain member, must be present.
    std::optional<qint64> size;

    bool operator==(const Part &other) const = default;
};
VX_JSON_MAPPED(Part)

// One member of each kind the mapper handles.
struct Sample
{
    QString text;
    std::optional<QString> optionalText;
    // Differs from the "nobody" in the table, so a test can tell the mapper's default from the
    // member's own.
    QString sender = QStringLiteral("unset");
    std::optional<QString> omitted;
    // With omitWhenNull and no table default, a null in the JSON leaves this 7 standing.
    std::optional<qint64> ttl = 7;
    std::optional<QString> fallback;
    qint64 integer = 0;
    std::optional<double> real;
    std::optional<Number> number;
    std::optional<QDateTime> date;
    std::optional<std::chrono::microseconds> duration;
    std::optional<Shade> shade;
    Shade requiredShade = Shade::RED;
    std::optional<bool> flag;
    QStringList texts;
    std::optional<Part> part;
    std::optional<QList<Part>> parts;
    std::optional<OrderedMap<QString>> labels;
    std::optional<Json> object;
    bool local = false;

    // Written under "shout" through json::derived, after the fields; the same key in the input is
    // ignored.
    QString shout() const { return text.toUpper(); }
};
VX_JSON_MAPPED(Sample)

VX_JSON_MAPPING(Part, json::field("name", &Part::name), json::field("size", &Part::size))

VX_JSON_MAPPING(Sample, json::field("text", &Sample::text),
                json::field("optionalText", &Sample::optionalText),
                json::field("sender", &Sample::sender).withDefault("nobody"),
                json::field("omitted", &Sample::omitted).omitWhenNull(),
                json::field("ttl", &Sample::ttl).omitWhenNull(),
                json::field("fallback", &Sample::fallback).withDefault("none yet"),
                json::field("integer", &Sample::integer).withDefault(0),
                json::field("real", &Sample::real), json::field("number", &Sample::number),
                json::field("date", &Sample::date), json::field("duration", &Sample::duration),
                json::field("shade", &Sample::shade).alias("colour").alias("color"),
                json::field("requiredShade", &Sample::requiredShade).withDefault("GREEN"),
                json::field("flag", &Sample::flag),
                json::field("texts", &Sample::texts).withDefault(Json::array()),
                json::field("part", &Sample::part), json::field("parts", &Sample::parts),
                json::field("labels", &Sample::labels), json::field("object", &Sample::object),
                json::field("local", &Sample::local).withDefault(false).neverWritten(),
                json::derived("shout", &Sample::shout))

// A default known only at run time, like a deployment setting.
QString gLinkBase = QStringLiteral("https://a.example/");
// Passed as a function to withDefaultFrom, so the current gLinkBase is read when a default is
// needed instead of being fixed when the table is built.
Json linkBase()
{
    return json::write(gLinkBase);
}

// Uses the one default function for an optional and for a required member, since both must be
// filled when the key is missing.
struct Linked
{
    std::optional<QString> base;
    QString required;
};
VX_JSON_MAPPED(Linked)
VX_JSON_MAPPING(Linked, json::field("base", &Linked::base).withDefaultFrom(&linkBase),
                json::field("required", &Linked::required).withDefaultFrom(&linkBase))

namespace {

TEST(MapperDefaults, RuntimeDefaultIsTakenAtEachReadAndWrite)
{
    const Linked first = json::fromText<Linked>(std::string_view("{}"));
    EXPECT_EQ(first.base, QStringLiteral("https://a.example/"));
    EXPECT_EQ(first.required, QStringLiteral("https://a.example/"));

    gLinkBase = QStringLiteral("https://b.example/");
    const Linked second = json::fromText<Linked>(std::string_view(R"({"base": null})"));
    EXPECT_EQ(second.base, QStringLiteral("https://b.example/"));
    EXPECT_EQ(json::write(Linked {})["base"], "https://b.example/") << "written in place of null";
    EXPECT_EQ(json::fromText<Linked>(std::string_view(R"({"base": "own"})")).base,
              QStringLiteral("own"));
    // The variable is global, so the first value is put back for tests that run later in the same
    // process.
    gLinkBase = QStringLiteral("https://a.example/");
}

Sample readSample(const char *text)
{
    return json::fromText<Sample>(std::string_view(text));
}

struct ReadCase
{
    const char *name;
    const char *json;
    // Null: the read must fail.
    std::function<void(const Sample &)> check;
};

class SampleRead : public testing::TestWithParam<ReadCase>
{
};

TEST_P(SampleRead, ReadsOrFails)
{
    const ReadCase &c = GetParam();
    if (!c.check) {
        EXPECT_THROW(readSample(c.json), JsonMappingException) << c.json;
        return;
    }
    Sample sample;
    // `sample` is declared outside so the checks below can see it; ASSERT ends the test on a
    // throw, before `check` runs on a sample that was never filled.
    ASSERT_NO_THROW(sample = readSample(c.json)) << c.json;
    c.check(sample);
}

// Rows are read twice, by SampleRead and again by the fast reading, so a new row must hold for
// both. Rows that must succeed carry "text", because that member is required and has no default.
const ReadCase kReadCases[] = {
    { "MinimalObjectTakesDefaults", R"({"text": "t"})",
      [](const Sample &s) {
          EXPECT_EQ(s.text, "t");
          EXPECT_FALSE(s.optionalText);
          EXPECT_EQ(s.sender, "nobody");
          EXPECT_EQ(s.fallback, "none yet");
          EXPECT_EQ(s.integer, 0);
          EXPECT_EQ(s.requiredShade, Shade::GREEN);
          EXPECT_TRUE(s.texts.isEmpty());
          EXPECT_FALSE(s.local);
      } },
    { "RequiredMissing", R"({"optionalText": "x"})", nullptr },
    { "RequiredNull", R"({"text": null})", nullptr },
    { "RequiredWrongType", R"({"text": 5})", nullptr },
    { "OptionalNullIsNone", R"({"text": "t", "optionalText": null})",
      [](const Sample &s) {
          EXPECT_FALSE(s.optionalText);
      } },
    { "OptionalWrongTypeFails", R"({"text": "t", "optionalText": true})", nullptr },
    { "DefaultForNull", R"({"text": "t", "sender": null})",
      [](const Sample &s) {
          EXPECT_EQ(s.sender, "nobody");
      } },
    { "PresentValueBeatsDefault", R"({"text": "t", "sender": "ann"})",
      [](const Sample &s) {
          EXPECT_EQ(s.sender, "ann");
      } },
    { "OmittedNullKeepsOwnDefault", R"({"text": "t", "ttl": null})",
      [](const Sample &s) {
          EXPECT_EQ(s.ttl, 7);
      } },
    { "OmittedPresentIsRead", R"({"text": "t", "ttl": 60})",
      [](const Sample &s) {
          EXPECT_EQ(s.ttl, 60);
      } },
    { "NeverWrittenIsStillRead", R"({"text": "t", "local": true})",
      [](const Sample &s) {
          EXPECT_TRUE(s.local);
      } },
    { "UnknownKeysAndDerivedIgnored", R"({"text": "t", "shout": "X", "whatever": [1]})",
      [](const Sample &s) {
          // The input "X" is dropped and the value computed from `text`, giving "T".
          EXPECT_EQ(s.shout(), "T");
      } },
    { "AliasWhenKeyMissing", R"({"text": "t", "colour": "GREEN"})",
      [](const Sample &s) {
          EXPECT_EQ(s.shade, Shade::GREEN);
      } },
    { "SecondAliasInOrder", R"({"text": "t", "color": "RED"})",
      [](const Sample &s) {
          EXPECT_EQ(s.shade, Shade::RED);
      } },
    { "AliasWhenKeyNull", R"({"text": "t", "shade": null, "colour": "GREEN"})",
      [](const Sample &s) {
          // A null under the main key counts as absent, so the aliases are still tried; a value
          // there, as in the next row, ends the search.
          EXPECT_EQ(s.shade, Shade::GREEN);
      } },
    { "KeyBeatsAlias", R"({"text": "t", "shade": "RED", "colour": "GREEN"})",
      [](const Sample &s) {
          EXPECT_EQ(s.shade, Shade::RED);
      } },
    { "EnumAfterLastDot", R"({"text": "t", "shade": "Shade.inBlue"})",
      [](const Sample &s) {
          // The part up to the last dot is dropped, leaving "inBlue", and the comparison that
          // follows is exact.
          EXPECT_EQ(s.shade, Shade::inBlue);
      } },
    { "EnumCaseSensitive", R"({"text": "t", "shade": "INBLUE"})",
      [](const Sample &s) {
          // An optional enum whose text matches no name reads as none without failing; the
          // required one below fails.
          EXPECT_FALSE(s.shade);
      } },
    { "EnumWithBlankIsNoName", R"({"text": "t", "shade": "RED "})",
      [](const Sample &s) {
          EXPECT_FALSE(s.shade);
      } },
    { "RequiredEnumWithoutMatchFails", R"({"text": "t", "requiredShade": "PURPLE"})", nullptr },
    { "BooleanTakesOnlyBooleans", R"({"text": "t", "flag": 1})", nullptr },
    { "DateFromMilliseconds", R"({"text": "t", "date": 1700000000123})",
      [](const Sample &s) {
          ASSERT_TRUE(s.date);
          EXPECT_EQ(s.date->toMSecsSinceEpoch(), 1700000000123);
          // A local date-time: the wall-clock reading of this machine's zone.
          const QDateTime local = QDateTime::fromMSecsSinceEpoch(1700000000123);
          EXPECT_EQ(s.date->date(), local.date());
          EXPECT_EQ(s.date->time(), local.time());
          EXPECT_EQ(s.date->offsetFromUtc(), local.offsetFromUtc());
      } },
    { "DateAsTextFails", R"({"text": "t", "date": "2023-11-14T22:13:20Z"})", nullptr },
    { "DateAsRealFails", R"({"text": "t", "date": 1.5})", nullptr },
    { "DurationFromMicroseconds", R"({"text": "t", "duration": 1500000})",
      [](const Sample &s) {
          // The JSON number counts microseconds: 1500000 of them equal 1500 ms, and chrono
          // compares across the units.
          EXPECT_EQ(s.duration, 1500ms);
      } },
    { "DurationNotIntegerFails", R"({"text": "t", "duration": 1.5})", nullptr },
    { "ListOfTextFromArray", R"({"text": "t", "texts": ["a", "b"]})",
      [](const Sample &s) {
          EXPECT_EQ(s.texts, QStringList({ "a", "b" }));
      } },
    { "ListOfTextFromJsonText", R"({"text": "t", "texts": "[\"a\", \"b\"]"})",
      [](const Sample &s) {
          // A text holding a JSON array is parsed in its turn and read as the array; "a, b" in the
          // next row is not JSON and fails.
          EXPECT_EQ(s.texts, QStringList({ "a", "b" }));
      } },
    { "ListOfTextFromBadText", R"({"text": "t", "texts": "a, b"})", nullptr },
    { "ListElementOfWrongType", R"({"text": "t", "texts": ["a", 2]})", nullptr },
    { "NestedObject", R"({"text": "t", "part": {"name": "p", "size": 3}})",
      [](const Sample &s) {
          // The parentheses around the Part keep the comma inside its braces from splitting the
          // macro's arguments.
          EXPECT_EQ(s.part, (Part { "p", 3 }));
      } },
    { "NestedObjectFromJsonText", R"({"text": "t", "part": "{\"name\": \"p\"}"})",
      [](const Sample &s) {
          EXPECT_EQ(s.part, (Part { "p", std::nullopt }));
      } },
    { "NestedObjectMissingRequired", R"({"text": "t", "part": {"size": 3}})", nullptr },
    { "NestedObjectNotAnObject", R"({"text": "t", "part": [1]})", nullptr },
    { "ListOfObjectsFailsAsAWhole", R"({"text": "t", "parts": [{"name": "a"}, {"size": 1}]})",
      nullptr },
    { "ListOfObjects", R"({"text": "t", "parts": [{"name": "a"}, {"name": "b"}]})",
      [](const Sample &s) {
          EXPECT_EQ(s.parts->size(), 2);
      } },
    { "MapKeepsOrder", R"({"text": "t", "labels": {"z": "1", "a": "2"}})",
      [](const Sample &s) {
          ASSERT_TRUE(s.labels);
          EXPECT_EQ(s.labels->begin()->first, "z");
          EXPECT_EQ(s.labels->value(u"a"), "2");
      } },
    { "MapFromJsonText", R"({"text": "t", "labels": "{\"k\": \"v\"}"})",
      [](const Sample &s) {
          EXPECT_EQ(s.labels->value(u"k"), "v");
      } },
    { "MapValueOfWrongType", R"({"text": "t", "labels": {"k": 1}})", nullptr },
    { "ObjectTakesAnyValues", R"({"text": "t", "object": {"a": [1, {"b": null}]}})",
      [](const Sample &s) {
          // Only the outermost value has to be an object; below it numbers, lists and nulls are
          // accepted, here in a list of two.
          EXPECT_EQ(s.object->at("a").size(), 2u);
      } },
    { "ObjectMustBeAnObject", R"({"text": "t", "object": [1]})", nullptr },
    { "TopLevelNotAnObject", R"([1, 2])", nullptr },
    { "InvalidJsonText", R"({"text": )", nullptr },
};

// GoogleTest builds the full test name from this, so each `name` must be unique and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mapper, SampleRead, testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Integer, real and any-number members, each given one JSON value.
struct NumberCase
{
    const char *value;
    std::optional<qint64> integer; // none: the integer member fails
    std::optional<double> real; // none: the real member fails
    std::optional<Number> number; // none: the number member fails
};

// How the number is written decides: 5.0 and 2.5e1 are whole in value but real in form, so the
// integer member refuses them. A text is accepted if all of it is a number, "50" as an integer and
// "5.5" as a real; "12abc", "" and "inf" are not.
const NumberCase kNumberCases[] = {
    { "5", 5, 5.0, Number::integer(5) },
    { "-3", -3, -3.0, Number::integer(-3) },
    { "5.0", std::nullopt, 5.0, Number::real(5.0) },
    { "2.5e1", std::nullopt, 25.0, Number::real(25.0) },
    { "\"50\"", 50, 50.0, Number::integer(50) },
    { "\"5.5\"", std::nullopt, 5.5, Number::real(5.5) },
    { "\"12abc\"", std::nullopt, std::nullopt, std::nullopt },
    { "\"\"", std::nullopt, std::nullopt, std::nullopt },
    { "\"inf\"", std::nullopt, std::nullopt, std::nullopt },
    { "true", std::nullopt, std::nullopt, std::nullopt },
    { "[1]", std::nullopt, std::nullopt, std::nullopt },
};

TEST(MapperNumbers, KeepIntegerAndRealStrictness)
{
    for (const NumberCase &c : kNumberCases) {
        SCOPED_TRACE(c.value);
        // Holds the required member, so that a failure can come only from the key added after it.
        const std::string base = R"({"text": "t", )";
        const auto read = [&](const char *key) {
            return readSample((base + "\"" + key + "\": " + c.value + "}").c_str());
        };
        if (c.integer) {
            EXPECT_EQ(read("integer").integer, *c.integer);
        } else {
            EXPECT_THROW(read("integer"), JsonMappingException);
        }
        if (c.real) {
            EXPECT_EQ(read("real").real, *c.real);
        } else {
            EXPECT_THROW(read("real"), JsonMappingException);
        }
        if (c.number) {
            EXPECT_EQ(read("number").number, *c.number);
        } else {
            EXPECT_THROW(read("number"), JsonMappingException);
        }
    }
}

TEST(MapperNumbers, AnyNumberIsWrittenInTheFormItWasRead)
{
    // `number` remembers which kind it was, so 3 and 3.0 are written as they came; `real` is a
    // double and writes the 2 as 2.0.
    const Sample sample = readSample(R"({"text": "t", "number": 3, "real": 2})");
    const Json written = json::write(sample);
    EXPECT_EQ(written["number"].dump(), "3");
    EXPECT_EQ(written["real"].dump(), "2.0");
    EXPECT_EQ(json::write(readSample(R"({"text": "t", "number": 3.0})"))["number"].dump(), "3.0");
}

TEST(MapperWrite, WritesEveryFieldInTableOrderThenDerivedValues)
{
    // `ttl` is left at its own 7 and `omitted` is set below, so neither falls under omitWhenNull
    // and both keys appear.
    Sample sample;
    sample.text = QStringLiteral("héllo");
    sample.omitted = QStringLiteral("o");
    sample.integer = 12;
    sample.date = QDateTime::fromMSecsSinceEpoch(1700000000123).addMSecs(0);
    sample.duration = std::chrono::microseconds(1500000);
    sample.shade = Shade::inBlue;
    sample.texts = { QStringLiteral("a") };
    sample.part = Part { QStringLiteral("p"), 2 };
    sample.labels = OrderedMap<QString> { { QStringLiteral("z"), QStringLiteral("1") } };
    // Set to true, away from its default, and still absent from the expected keys because of
    // neverWritten.
    sample.local = true;
    const Json written = json::write(sample);
    std::vector<std::string> keys;
    for (const auto &[key, value] : written.items()) {
        keys.push_back(key);
    }
    // The table's 20 fields less `local`, then "shout", make these 20 keys. Members left at none,
    // such as `real`, have their key too, with null.
    const std::vector<std::string> expected {
        "text",  "optionalText", "sender", "omitted",  "ttl",    "fallback",      "integer",
        "real",  "number",       "date",   "duration", "shade",  "requiredShade", "flag",
        "texts", "part",         "parts",  "labels",   "object", "shout"
    };
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(written["text"], "héllo");
    EXPECT_EQ(written["optionalText"], nullptr);
    EXPECT_EQ(written["date"], 1700000000123);
    EXPECT_EQ(written["duration"], 1500000);
    EXPECT_EQ(written["shade"], "inBlue");
    EXPECT_EQ(written["part"], Json::parse(R"({"name": "p", "size": 2})"));
    // The capital É shows that the derived value comes from QString's Unicode upper-casing and
    // goes out as UTF-8.
    EXPECT_EQ(written["shout"], "HÉLLO");
}

TEST(MapperWrite, NullFieldsTakeTheirRule)
{
    Sample sample;
    sample.text = QStringLiteral("t");
    // Cleared by hand, since a new Sample has 7 here and the key would be written.
    sample.ttl = std::nullopt;
    const Json written = json::write(sample);
    EXPECT_FALSE(written.contains("omitted")) << "omitted when null";
    EXPECT_FALSE(written.contains("ttl"));
    EXPECT_EQ(written["fallback"], "none yet") << "the default is written in place of null";
    EXPECT_TRUE(written.contains("real"));
    EXPECT_EQ(written["real"], nullptr) << "neither rule: written as null";
    EXPECT_FALSE(written.contains("local")) << "never written";
}

TEST(MapperWrite, WrittenTextReadsBackToTheSameValue)
{
    Sample sample;
    sample.text = QStringLiteral("t");
    // Quotes and backslashes need escaping in JSON text, and the non-ASCII letters must survive
    // the encoding.
    sample.optionalText = QStringLiteral("quote \" and \\ and ünï");
    sample.real = 0.1;
    sample.date = QDateTime::fromMSecsSinceEpoch(1700000000000).addMSecs(1);
    sample.parts = QList<Part> { { QStringLiteral("a"), std::nullopt } };
    sample.object = Json::parse(R"({"k": [true, null]})");
    // Each form is read back on its own; the comparison goes member by member because Sample,
    // unlike Part, defines no equality.
    for (const JsonTextForm form : { JsonTextForm::Indented, JsonTextForm::Compact }) {
        const Sample back = json::fromText<Sample>(json::toText(sample, form));
        EXPECT_EQ(back.optionalText, sample.optionalText);
        EXPECT_EQ(back.real, sample.real);
        EXPECT_EQ(back.date, sample.date);
        EXPECT_EQ(back.parts, sample.parts);
        EXPECT_EQ(back.object, sample.object);
    }
}

TEST(MapperDates, DropEverythingBelowOneMillisecond)
{
    // Qt keeps milliseconds only, so the cut happens before the mapper; the instant survives.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(-1);
    // One millisecond before 1970 gives a negative number, which has to pass both ways unchanged.
    EXPECT_EQ(DateTimeConverter::toJson(date), -1);
    EXPECT_EQ(DateTimeConverter::fromJson(Json(-1)), date);
    // An invalid date-time stands for no value and is written as null; when reading, the text "1"
    // is refused, not converted.
    EXPECT_EQ(DateTimeConverter::toJson(QDateTime()), nullptr);
    EXPECT_THROW(DateTimeConverter::fromJson(Json("1")), JsonMappingException);
}

// Local date-times of a zone that is UTC at all times are made in Qt's UTC zone, the same
// instants, offsets and abbreviations; every other zone keeps its own rules.
TEST(MapperDates, ConvertInAZoneOfTheSameRules)
{
    struct Case
    {
        const char *zone;
        // The zone the date-times are made in.
        const char *used;
    };
    // Etc/GMT-3 has a constant offset but not zero, so it must be kept; by the sign convention of
    // these names it is three hours ahead of UTC.
    const Case cases[] = { { "Etc/UTC", "UTC" },
                           { "UTC", "UTC" },
                           { "Europe/Berlin", "Europe/Berlin" },
                           { "Etc/GMT-3", "Etc/GMT-3" },
                           { "America/New_York", "America/New_York" } };
    // Milliseconds from 1906 to 2103, on both sides of 1970. 1700000000000 falls in November 2023
    // and 1720000000000 in July 2024, so Berlin and New York are compared under both winter and
    // summer time.
    const qint64 instants[] = { -2000000000000, 0, 1700000000000, 1720000000000, 4200000000000 };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone system(c.zone);
        // A machine without that zone's data has nothing to compare.
        if (!system.isValid())
            continue;
        // The zone is passed in, so the rule can be checked for several zones whatever the
        // machine's own one is.
        const QTimeZone used = DateTimeConverter::conversionZone(system);
        EXPECT_EQ(used.id(), QByteArray(c.used));
        for (qint64 ms : instants) {
            const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, system);
            const QDateTime made = QDateTime::fromMSecsSinceEpoch(ms, used);
            EXPECT_EQ(made.toMSecsSinceEpoch(), ms);
            EXPECT_EQ(made.offsetFromUtc(), expected.offsetFromUtc());
            EXPECT_EQ(made.date(), expected.date());
            EXPECT_EQ(made.time(), expected.time());
            EXPECT_EQ(made.timeZoneAbbreviation(), expected.timeZoneAbbreviation());
            EXPECT_EQ(made.timeSpec(), expected.timeSpec());
        }
    }
    // An invalid zone comes back invalid and is not replaced by UTC.
    EXPECT_FALSE(DateTimeConverter::conversionZone(QTimeZone()).isValid());
}

TEST(MapperTextForms, IndentedFormIsOneSpacePerLevel)
{
    Json value = Json::object();
    value["a"] = 1;
    value["b"] = Json::array();
    // An empty list stays on one line as [] even in the indented form.
    EXPECT_EQ(json::text(value), "{\n \"a\": 1,\n \"b\": []\n}");
    EXPECT_EQ(json::text(value, JsonTextForm::Compact), R"({"a":1,"b":[]})");

    value["c"] = Json::parse(R"({"d": [1, {}]})");
    // Indentation grows by one per level: "c" has one space, "d" two and the entries of its list
    // three; the empty object stays {}.
    EXPECT_EQ(json::text(value),
              "{\n \"a\": 1,\n \"b\": [],\n \"c\": {\n  \"d\": [\n   1,\n   {}\n  ]\n }\n}");
}

TEST(MapperTextForms, ReadersAcceptBothForms)
{
    for (const char *text : { "{\n \"text\": \"t\",\n \"texts\": [\n  \"a\"\n ]\n}",
                              R"({"text":"t","texts":["a"]})" }) {
        const Sample sample = readSample(text);
        EXPECT_EQ(sample.texts, QStringList({ "a" })) << text;
    }
}

TEST(MapperTextForms, KeepsKeyOrderAsRead)
{
    // The keys are in neither ascending nor descending order, so sorting them either way would
    // change the result.
    const Json value = json::parse(std::string_view(R"({"z": 1, "a": 2, "m": 3})"));
    EXPECT_EQ(json::text(value, JsonTextForm::Compact), R"({"z":1,"a":2,"m":3})");
}

TEST(MapperErrors, NameTheClassAndKey)
{
    try {
        readSample(R"({"text": "t", "part": {"name": 1}})");
        FAIL() << "no error";
    } catch (const JsonMappingException &error) {
        // Each level puts its own class and key in front of the message from below, outermost
        // first, so the text reads as a path to the bad value: part inside Sample, then name
        // inside Part.
        EXPECT_TRUE(error.message().startsWith("Sample.part: Part.name: "))
            << error.toString().toStdString();
        EXPECT_TRUE(error.toString().startsWith("JsonMappingException: "));
    }
}

TEST(MapperCollections, TopLevelListsAndMaps)
{
    const auto parts = json::fromText<QList<Part>>(std::string_view(R"([{"name": "a"}])"));
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].name, "a");
    EXPECT_THROW(json::fromText<QList<Part>>(std::string_view(R"({"name": "a"})")),
                 JsonMappingException);
    const auto map = json::fromText<OrderedMap<Part>>(std::string_view(R"({"k": {"name": "b"}})"));
    EXPECT_EQ(map.value(u"k").name, "b");
    // `size` has neither a default nor omitWhenNull, so none is written as null.
    EXPECT_EQ(json::toText(map, JsonTextForm::Compact), R"({"k":{"name":"b","size":null}})");
}

// What the fast reading gives for the text; none when it leaves the text to the full reading.
std::optional<Sample> readSampleParsed(std::string_view text)
{
    std::optional<Sample> out;
    json::withParsed(text, [&out](const json::ParsedValue &value) {
        Sample sample;
        if (!json::readParsed(value, sample))
            return false;
        // Moved out only after the whole read succeeded, so a sample filled halfway is never
        // returned.
        out = std::move(sample);
        return true;
    });
    return out;
}

// The fast reading and the full one read the same text to the same sample, or the fast one
// leaves it to the full one. `handled`: whether the fast one must read it itself.
void expectSameRead(std::string_view text, bool handled)
{
    SCOPED_TRACE(std::string(text));
    std::optional<Sample> full;
    try {
        full = json::fromText<Sample>(text);
    } catch (const JsonMappingException &) {
    }
    const std::optional<Sample> fast = readSampleParsed(text);
    // A refused text ends here without a look at `handled`, so rows that must fail can pass true
    // as well.
    if (!full) {
        EXPECT_FALSE(fast) << "the fast reading took what the full one refuses";
        return;
    }
    EXPECT_EQ(fast.has_value(), handled);
    if (!fast)
        return;
    // Sample has no equality, so the written forms are compared. That leaves out `local`, which is
    // never written, and the zone of `date`, which is written only as milliseconds; the lines
    // below compare these.
    EXPECT_EQ(json::write(*fast), json::write(*full));
    EXPECT_EQ(fast->local, full->local);
    EXPECT_EQ(fast->date.has_value(), full->date.has_value());
    if (fast->date && full->date) {
        EXPECT_EQ(fast->date->timeSpec(), full->date->timeSpec());
        EXPECT_EQ(fast->date->offsetFromUtc(), full->date->offsetFromUtc());
    }
}

TEST(MapperParsedRead, ReadsEverySampleAsTheFullReadingDoes)
{
    // True for every row: the fast reading must deal with each text that the full one accepts, and
    // must decline the others.
    for (const ReadCase &c : kReadCases)
        expectSameRead(c.json, true);
}

TEST(MapperParsedRead, LeavesToTheFullReadingWhatItMayReadOtherwise)
{
    struct Case
    {
        const char *name;
        std::string json;
        bool handled;
    };
    // Where a value stands matters: -0.0 is declined in `real` and inside `object`, yet accepted
    // under "other", a key the table lacks. The integer -0 is handled even inside `object`.
    // 18446744073709551615 is 2^64 - 1, above the largest qint64, 9223372036854775807. The 130
    // nested lists go past the limit on depth.
    const Case cases[] = {
        { "a repeated name counts its last value", R"({"text": "a", "text": "b"})", true },
        { "a repeated name whose last value is null",
          R"({"text": "t", "sender": "ann", "sender": null})", true },
        { "a repeated alias", R"({"text": "t", "colour": "RED", "colour": "GREEN"})", true },
        { "a number in a text", R"({"text": "t", "integer": "42"})", true },
        // The parsers' buffers start small and grow; the cases after it read in the grown ones.
        { "a text far larger than the first buffers",
          R"({"text": ")" + std::string(300000, 'x') + R"(", "integer": 7})", true },
        { "an unsigned integer over the signed range",
          R"({"text": "t", "integer": 18446744073709551615})", false },
        { "a real where an integer is required", R"({"text": "t", "integer": 4.0})", false },
        { "a negative zero in an object member", R"({"text": "t", "object": {"z": -0.0}})", false },
        { "an integer written -0", R"({"text": "t", "object": {"z": -0}})", true },
        { "a negative zero real", R"({"text": "t", "real": -0.0})", false },
        { "a negative zero outside the fields", R"({"text": "t", "other": -0.0})", true },
        { "an unpaired surrogate escape", R"({"text": "a\ud83d"})", false },
        { "nesting over the limit",
          R"({"text": "t", "object": {"a": )" + std::string(130, '[') + std::string(130, ']')
              + "}}",
          false },
        { "invalid UTF-8", "{\"text\": \"Zo\xeb\"}", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectSameRead(c.json, c.handled);
    }
}

TEST(MapperParsedRead, IsNotReentrant)
{
    // The inner call returns false without running its callback, although "[]" alone is valid
    // JSON; the negation makes that the outer call's true. The count thus ends at 1.
    int calls = 0;
    const bool outer = json::withParsed("{}", [&calls](const json::ParsedValue &) {
        ++calls;
        // The document of the outer call stays valid while it is read.
        return !json::withParsed("[]", [&calls](const json::ParsedValue &) {
            ++calls;
            return true;
        });
    });
    EXPECT_TRUE(outer);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(json::withParsed("{", [](const json::ParsedValue &) { return true; }));
}

} // namespace
} // namespace vx
