#pragma once

#include <QObject>

namespace vx {

// The process-wide context service.
class AppContextHolder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace vx
