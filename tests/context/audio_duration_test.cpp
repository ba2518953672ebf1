/*
 * Measures generated WAV files and broken inputs with getAudioDuration. Each case is written to a
 * temporary folder first, since the function takes a path; unreadable input must give nullopt, not
 * zero.
 */
#include "context/audio_duration.h"
#include "test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

// A mono 16-bit PCM WAV of a tone (silence would be taken for a compressed stream).
QByteArray wavBytes(int milliseconds, int rate)
{
    // 1250 ms at 8000 Hz are 10000 samples, hence 20000 bytes.
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(qint16(8000 * std::sin(i * 0.3)), pcm.data() + 2 * i);
    QByteArray wav;
    const auto u32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    const auto u16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    // The size counts what follows this field: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data header, plus the samples.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second: one channel of 2 bytes per sample.
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    return wav + pcm;
}

TEST(AudioDuration, FromThePlayer)
{
    struct Case
    {
        const char *name;
        const char *fileName; // null: no file
        QByteArray bytes;
        std::optional<qint64> duration;
    };
    // The last case cuts the 44-byte header at 30, inside the format chunk, so no sample data is
    // left.
    const Case cases[] = {
        { "1.25 s", "a.wav", wavBytes(1250, 8000), 1250 },
        { "200 ms at 16 kHz", "b.wav", wavBytes(200, 16000), 200 },
        { "no such file", nullptr, {}, std::nullopt },
        { "text", "c.wav", QByteArray("no sound in here, only text\n").repeated(20), std::nullopt },
        { "empty", "d.wav", QByteArray(), std::nullopt },
        { "header only", "e.wav", wavBytes(1000, 8000).left(30), std::nullopt },
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.fileName ? c.fileName : "none.wav");
        if (c.fileName) {
            // Closed at the end of this block, which flushes the bytes before the duration is
            // read.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        EXPECT_EQ(test::await(getAudioDuration(path)), c.duration) << c.name;
    }
}

} // namespace
} // namespace vx
