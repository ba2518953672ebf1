#pragma once

#include "model/abstract_model.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <chrono>
#include <optional>

namespace vx {

// One entry of the telephony call history (table "sipcalls"). Equal, and hashed, by id alone.
class SipCallDO : public AbstractModel
{
public:
    SipCallDO() = default;

    // Throws RowMappingException when "id", "number", "duration" or "date" is missing, or a
    // column holds a value of another type.
    static SipCallDO fromMap(const ColumnMap &map);

    // "duration" in whole seconds (the fraction dropped), "date" in milliseconds, "cost" in
    // hundredths rounded half away from zero (null without cost).
    ColumnMap toMap() const override;
    QString getId() const override { return id; }

    bool operator==(const SipCallDO &other) const { return id == other.id; }

    // A version-1 UUID, given when the record is stored.
    QString id;
    // The other party's number.
    QString number;
    std::optional<QString> name;
    std::chrono::milliseconds duration { 0 };
    // When the call began.
    QDateTime date;
    // What the call cost, as the telephony service reported it.
    std::optional<double> cost;
};

inline size_t qHash(const SipCallDO &call, size_t seed = 0)
{
    return qHash(call.id, seed);
}

} // namespace vx

template<> struct std::hash<vx::SipCallDO>
{
    size_t operator()(const vx::SipCallDO &call) const { return qHash(call.id); }
};
