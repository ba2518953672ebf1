#pragma once

#include <QString>

namespace vx::test {

// Accounts of the test gateway besides the signed-in one.
inline const QString kBob = QStringLiteral("server-2");
inline const QString kCarol = QStringLiteral("server-3");
inline const QString kDave = QStringLiteral("server-4");

} // namespace vx::test
