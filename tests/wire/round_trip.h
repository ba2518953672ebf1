#pragma once

// The round trip of every mapped class: an instance with every field set, written as text and
// read back, must come back equal. The classes' instances are split by area, one test file each,
// so that no file instantiates the mapper for all of them.
#include "model/wire/messages.h"
#include "wire_test_util.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// An instance of every mapped class with every field set, unlike its defaults where a default
// exists, so that a field the table drops or misreads shows up.
template<typename T> T full();

inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

inline QDateTime at(qint64 ms)
{
    return DateTimeConverter::localFromMSecs(ms);
}

// Posts and channels carry media files too.
template<> inline MediaFile full()
{
    return { .id = s("f1"),
             .name = s("clip.mp4"),
             .mediaType = MediaType::VIDEO,
             .order = Number::integer(2),
             .blurHash = s("LKO2?U%2Tw=w"),
             .aspectRatio = Number::real(1.5),
             .duration = 1500ms };
}
template<typename T> class WireRoundTrip : public testing::Test
{
};
TYPED_TEST_SUITE_P(WireRoundTrip);

TYPED_TEST_P(WireRoundTrip, EveryFieldSetReadsBackEqual)
{
    const TypeParam value = full<TypeParam>();
    EXPECT_FALSE(value == TypeParam {}) << "the full instance must differ from the default one";
    for (const JsonTextForm form : { JsonTextForm::Indented, JsonTextForm::Compact }) {
        const QString text = json::toText(value, form);
        SCOPED_TRACE(text.toStdString());
        try {
            EXPECT_TRUE(json::fromText<TypeParam>(text) == value);
        } catch (const JsonMappingException &error) {
            ADD_FAILURE() << error.message().toStdString();
        }
    }
}

TYPED_TEST_P(WireRoundTrip, AsListEntries)
{
    const QList<TypeParam> list { full<TypeParam>(), full<TypeParam>() };
    EXPECT_TRUE(json::fromText<QList<TypeParam>>(json::toText(list)) == list);
}

REGISTER_TYPED_TEST_SUITE_P(WireRoundTrip, EveryFieldSetReadsBackEqual, AsListEntries);

} // namespace
} // namespace vx
