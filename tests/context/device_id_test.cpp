/*
 * Checks that the device id stays the same between calls, both when it is derived from a machine
 * id file and when it has to be generated and stored.
 */
#include "app_context/device_id.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {

TEST(DeviceId, DerivedFromMachineIdWithoutRevealingIt)
{
    QTemporaryDir dir;
    const QString machineIdFile = dir.path() + QStringLiteral("/machine-id");
    QFile file(machineIdFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789abcdef0123456789abcdef\n");
    // Closing flushes the text, so that the reader finds it.
    file.close();
    const QString id = readDeviceId(dir.path(), machineIdFile);
    EXPECT_EQ(id.size(), 32);
    // The machine id itself must not show through in the result.
    EXPECT_FALSE(id.contains(QStringLiteral("0123456789abcdef")));
    EXPECT_EQ(readDeviceId(dir.path(), machineIdFile), id) << "stable";
}

TEST(DeviceId, GeneratedOnceWhenNoMachineId)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/none");
    const QString id = readDeviceId(dir.path(), missing);
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(readDeviceId(dir.path(), missing), id) << "kept in the data directory";
    // Neither the group nor others may read the stored id.
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/device.id")).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther),
              0);
}

} // namespace vx
