#pragma once

#include <QString>
#include <QStringView>

namespace vx {

// The extension of a file name or path: the part of its last path segment from the last dot,
// dot included; empty when that segment has no dot or only a leading one.
QString pathExtension(QStringView path);

// The last path segment without its extension.
QString pathBaseName(QStringView path);

} // namespace vx
