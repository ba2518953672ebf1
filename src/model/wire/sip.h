#pragma once

#include "mappers/json_mapper.h"

#include <QString>

#include <optional>

namespace vx {

// The telephony account at the provider.
struct SipAccount
{
    // Travels as "encryptedPassword", encrypted as the service supplies it.
    QString password;
    double balance = 0;

    bool operator==(const SipAccount &other) const = default;
};
VX_JSON_MAPPED(SipAccount)

// The answer to charging a finished telephone call.
struct EndCallResponse
{
    double balance = 0;
    std::optional<double> cost;

    bool operator==(const EndCallResponse &other) const = default;
};
VX_JSON_MAPPED(EndCallResponse)

} // namespace vx
