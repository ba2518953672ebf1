#pragma once

#include "redux/store.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace vx {

// The group and channel steps of the realtime client driver, run once the client is connected.
struct GroupStepArguments
{
    std::shared_ptr<AppStore> store;
    QString step;
    QString serverId;
    QString userId;
    QString peer;
    QString key;
    // "group-owner": the second member; "group-member": the group; "channel-follower": the
    // channel.
    QString target;
};

bool isGroupStep(const QString &step);

// What the step saw, or {"error": ...}. Lines before the answer tell the test what was made
// ("group <id>", "joined", "channel <id>").
QCoro::Task<nlohmann::ordered_json> runGroupStep(GroupStepArguments arguments);

} // namespace vx
