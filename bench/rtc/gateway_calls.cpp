/*
 * Runs calls between two driver programs through a gateway: start() brings up the gateway and both
 * people, and call() then places, measures and ends one call at a time over them. The delays come
 * from the timestamps inside the drivers' event lines, so the moment a line is read here does not
 * matter. start() must have returned true before call().
 */
#include "gateway_calls.h"

#include "relay_config.h"

#include <QTest>

namespace vx::bench {

namespace {

constexpr int kWaitMs = 30000;

qint64 atNs(const std::optional<Json> &line)
{
    return line ? line->value("atNs", qint64(0)) : 0;
}

bool ended(test::CallPerson &who)
{
    return who
        .waitForStatus([](const Json &s) { return s.value("callState", std::string()) == "FREE"; },
                       kWaitMs)
        .has_value();
}

} // namespace

bool GatewayCalls::start(test::TurnRelay &relay)
{
    _gateway.listen();
    _gateway.model().service().setConfig(test::relayOnlyConfig(relay));
    _a = std::make_unique<test::CallPerson>(QStringLiteral("A"), _gateway.url());
    _b = std::make_unique<test::CallPerson>(QStringLiteral("B"), _gateway.url(), true);
    return _a->start() && _b->start();
}

GatewayCalls::Figures GatewayCalls::call()
{
    Figures figures;
    _a->send(QStringLiteral("call ") + _b->serverId);
    const std::optional<Json> calling = _a->waitForEvent(QStringLiteral("calling"), kWaitMs);
    const std::optional<Json> heard = _b->waitForEvent(QStringLiteral("heard"), kWaitMs);
    const std::optional<Json> tone = _b->waitForEvent(QStringLiteral("tone"), kWaitMs);
    // Timestamps 250,000,000 ns apart give 250.0 ms; a missing event leaves the figure at -1.
    if (calling && heard)
        figures.heardMs = double(atNs(heard) - atNs(calling)) / 1e6;
    if (calling && tone)
        figures.toneMs = double(atNs(tone) - atNs(calling)) / 1e6;
    _a->send(QStringLiteral("hangup"));
    // Unless both ends return to FREE, delays already measured are dropped too.
    if (!ended(*_a) || !ended(*_b))
        return Figures {};
    // The pipelines of both ends and the media server's go before the next call.
    QTest::qWait(300);
    return figures;
}

} // namespace vx::bench
