/*
 * Maps call history entries to and from columns, with converters for the two fields whose stored
 * unit differs: whole seconds for the duration and hundredths for the cost.
 */
#include "model/dto/sip_call_do.h"

#include "model/row_mapper.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

ColumnValue durationToColumn(const std::chrono::milliseconds &duration)
{
    // Truncates toward zero: 1999 ms is stored as 1.
    return qint64(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

// Seconds beyond what milliseconds hold are taken as the longest duration they hold.
std::optional<std::chrono::milliseconds> durationFromColumn(const ColumnValue &value)
{
    using std::chrono::milliseconds;
    constexpr qint64 kMaxSeconds = milliseconds::max().count() / 1000;
    constexpr qint64 kMinSeconds = milliseconds::min().count() / 1000;
    const qint64 seconds = *row::ColumnCodec<qint64>::read(value);
    // The clamp comes before the conversion to milliseconds, which multiplies by 1000 and would
    // overflow for larger counts.
    return std::chrono::seconds(std::clamp(seconds, kMinSeconds, kMaxSeconds));
}

ColumnValue costToColumn(const double &cost)
{
    // 1.239 becomes 123.9, is stored as 124 and reads back as 1.24.
    return qint64(std::llround(cost * 100));
}

std::optional<double> costFromColumn(const ColumnValue &value)
{
    // The double codec also takes integers, which costToColumn writes, and dividing its result
    // keeps the fraction.
    return *row::ColumnCodec<double>::read(value) / 100;
}

const auto &sipCallColumns()
{
    static const auto table = row::table<SipCallDO>(
        "SipCallDO", row::column("id", &SipCallDO::id), row::column("number", &SipCallDO::number),
        row::column("name", &SipCallDO::name),
        row::column("duration", &SipCallDO::duration)
            .converter(&durationToColumn, &durationFromColumn),
        row::column("date", &SipCallDO::date),
        row::column("cost", &SipCallDO::cost).converter(&costToColumn, &costFromColumn));
    return table;
}

} // namespace

SipCallDO SipCallDO::fromMap(const ColumnMap &map)
{
    return sipCallColumns().read(map);
}

ColumnMap SipCallDO::toMap() const
{
    return sipCallColumns().write(*this);
}

} // namespace vx
