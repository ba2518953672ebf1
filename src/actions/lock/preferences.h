#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace vx {

// The platform's key-value preferences store, outside the database; the application layer
// implements it.
class Preferences
{
public:
    virtual ~Preferences() = default;

    virtual std::optional<QVariant> value(const QString &key) const = 0;
    virtual void remove(const QString &key) = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
};

} // namespace vx
