#include "system/version.h"

#include <gtest/gtest.h>

namespace vx {

TEST(Version, ComparesPartByPartAsNumbers)
{
    struct Case
    {
        const char *a;
        const char *b;
        int compare;
    };
    const Case cases[] = {
        { "3.1.0", "3.1.0", 0 },
        { "3.1.1", "3.1.0", 1 },
        { "3.10.0", "3.9.9", 1 },
        { "3.2", "3.1.9", 1 },
        { "3.1", "3.1.0", 0 },
        { "3.1", "3.1.5", -1 }, // a missing part counts as 0
        { "3.1.0.1", "3.1.0", 1 }, // runs past the other's last part
        { " 3.1.0 ", "3.1.0", 0 },
        { "3.1.0-beta", "3.1.0", 0 }, // a part that is not a number compares as 0, never throws
        { "", "0.0.1", -1 },
        { "abc", "", 0 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Version(QString::fromLatin1(c.a)).compareTo(Version(QString::fromLatin1(c.b))),
                  c.compare)
            << c.a << " vs " << c.b;
        EXPECT_EQ(Version(QString::fromLatin1(c.a)) > Version(QString::fromLatin1(c.b)),
                  c.compare == 1);
    }
    EXPECT_EQ(Version(QStringLiteral("  2.0 ")), Version(QStringLiteral("2.0")));
}

} // namespace vx
