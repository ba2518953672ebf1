/*
 * Builds a time-based UUID from the clock's milliseconds, a random clock sequence and a random
 * node id. One Generator, made on the first call, holds the last timestamp under a mutex, so all
 * threads draw from one rising sequence even when the clock repeats a value or steps back.
 */
#include "utils/uuid.h"

#include "utils/clock.h"

#include <QRandomGenerator>

#include <mutex>

namespace vx {

namespace {

// 100-ns intervals between 1582-10-15 and 1970-01-01.
constexpr quint64 kGregorianOffset = 0x01B21DD213814000ULL;

struct Generator
{
    std::mutex mutex;
    quint64 lastTimestamp = 0;
    quint16 clockSequence = static_cast<quint16>(QRandomGenerator::system()->generate() & 0x3FFF);
    quint64 node
        = (QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFULL) | 0x010000000000ULL;
};

Generator &generator()
{
    static Generator g;
    return g;
}

} // namespace

QString uuidV1()
{
    Generator &g = generator();
    std::lock_guard lock(g.mutex);
    quint64 timestamp
        = static_cast<quint64>(Clock::instance().nowMs()) * 10000ULL + kGregorianOffset;
    // Several ids within one millisecond: count on in 100-ns steps so each is unique and ordered.
    if (timestamp <= g.lastTimestamp)
        timestamp = g.lastTimestamp + 1;
    g.lastTimestamp = timestamp;

    const quint32 timeLow = static_cast<quint32>(timestamp & 0xFFFFFFFFULL);
    const quint16 timeMid = static_cast<quint16>((timestamp >> 32) & 0xFFFF);
    // Keeps the top 12 of the 60 timestamp bits and puts version 1 in the high nibble; 0x8000 on
    // the sequence sets the standard variant bits.
    const quint16 timeHigh = static_cast<quint16>(((timestamp >> 48) & 0x0FFF) | 0x1000);
    const quint16 sequence = static_cast<quint16>((g.clockSequence & 0x3FFF) | 0x8000);
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(timeLow, 8, 16, QLatin1Char('0'))
        .arg(timeMid, 4, 16, QLatin1Char('0'))
        .arg(timeHigh, 4, 16, QLatin1Char('0'))
        .arg(sequence, 4, 16, QLatin1Char('0'))
        .arg(g.node, 12, 16, QLatin1Char('0'));
}

} // namespace vx
