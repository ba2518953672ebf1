/*
 * Keeps the arguments and callbacks of each request and returns at once, so nothing is answered
 * until a test calls a stored callback. A new request replaces the callbacks of the previous one
 * of its kind, while the counter and the lists keep growing.
 */
#pragma once

#include "ui/connectors/sip_connectors.h"

#include <QStringList>

namespace vx::test {

// The view model's callbacks, answered by the test.
class FakeSipConnector : public SipMainScreenConnector
{
public:
    using SipMainScreenConnector::SipMainScreenConnector;

    void retrieveSipAccountData(std::function<void(std::optional<QString>, double)> onSuccess,
                                std::function<void()> onFailure) override
    {
        ++loads;
        loadSuccess = std::move(onSuccess);
        loadFailure = std::move(onFailure);
    }
    void startSipCall(QString countryCode, StartCallbacks callbacks) override
    {
        startedFor.append(countryCode);
        start = std::move(callbacks);
    }
    void endSipCall(SipCallDO call, std::function<void(double)> onSuccess) override
    {
        ended.append(call);
        endSuccess = std::move(onSuccess);
    }
    void openHistory(std::function<void(QString, QString)> onCall) override
    {
        historyCallback = std::move(onCall);
    }

    int loads = 0;
    // Empty until the matching request has been made, and calling an empty std::function throws. A
    // stored callback can be called more than once, to answer again.
    std::function<void(std::optional<QString>, double)> loadSuccess;
    std::function<void()> loadFailure;
    QStringList startedFor;
    StartCallbacks start;
    QList<SipCallDO> ended;
    std::function<void(double)> endSuccess;
    std::function<void(QString, QString)> historyCallback;
};

} // namespace vx::test
