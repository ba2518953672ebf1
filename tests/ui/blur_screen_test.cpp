#include "virtual_display.h"

#include <QImage>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include <gtest/gtest.h>

namespace vx {

namespace {

struct Probe
{
    QString printed;
    QImage frame;
};

// Runs the probe on the virtual display with Mesa's software OpenGL, or with Qt Quick's software
// renderer.
Probe runProbe(const test::VirtualDisplay &display, const QString &folder, bool softwareRenderer)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    display.addTo(env);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    if (softwareRenderer)
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    else
        env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    const QString file
        = folder + (softwareRenderer ? QStringLiteral("/software.png") : QStringLiteral("/gl.png"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(VX_BLUR_PROBE), { file });
    EXPECT_TRUE(probe.waitForFinished(120000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    return { QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed(), QImage(file) };
}

// The pixels between the two sides of the edge at x = `edge` (8 left and 8 right of it) whose grey
// level lies clearly between those of the sides: none for a sharp edge, a ramp for a blurred one.
int softPixels(const QImage &frame, int edge)
{
    const int left = qGray(frame.pixel(edge - 8, 150));
    const int right = qGray(frame.pixel(edge + 8, 150));
    const int low = std::min(left, right) + 10;
    const int high = std::max(left, right) - 10;
    int soft = 0;
    for (int x = edge - 8; x <= edge + 8; ++x) {
        const int level = qGray(frame.pixel(x, 150));
        if (level > low && level < high)
            ++soft;
    }
    return soft;
}

} // namespace

// With shaders (Mesa's OpenGL under Xvfb) the processing layer and the backdrop blur what they
// cover: the sharp edge becomes a ramp. Qt Quick's software renderer has none: both elements
// still draw, the edge stays sharp.
TEST(BlurScreenTest, BlursWithShadersAndDrawsWithoutThem)
{
    QTemporaryDir folder;
    test::VirtualDisplay display(folder.path());
    const QString error = display.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const Probe gl = runProbe(display, folder.path(), false);
    EXPECT_EQ(gl.printed, QStringLiteral("api=shaders processing=1 backdrop=1"));
    ASSERT_FALSE(gl.frame.isNull());
    EXPECT_GE(softPixels(gl.frame, 100), 8) << "the processing layer blurs its content";
    EXPECT_GE(softPixels(gl.frame, 300), 8) << "the backdrop is blurred";

    const Probe software = runProbe(display, folder.path(), true);
    EXPECT_EQ(software.printed, QStringLiteral("api=software processing=0 backdrop=0"));
    ASSERT_FALSE(software.frame.isNull());
    EXPECT_LE(softPixels(software.frame, 100), 2) << "no blur without shaders";
    EXPECT_LE(softPixels(software.frame, 300), 2);
    // The processing tint lies over the white half.
    const int tinted = qGray(software.frame.pixel(150, 20));
    EXPECT_LT(tinted, 255);
    EXPECT_GT(tinted, 150);
}

} // namespace vx
