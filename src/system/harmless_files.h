#pragma once

#include <QString>
#include <QStringList>

namespace vx {

// Which received files the program hands to the system's default application. A peer chooses a
// file's name and bytes, so a name alone proves nothing: only an extension on a short list of
// documents, pictures and media counts, and only when the file's content, sniffed, is of the
// type that extension promises. Every other file is offered as "Save as" only.

// The extensions (lower case, without the dot) that may be opened.
const QStringList &harmlessExtensions();

// True when `path` is an existing file whose extension is harmless and whose sniffed content
// matches it (a shell script named ".txt" or a program named ".pdf" does not).
bool isHarmlessToOpen(const QString &path);

} // namespace vx
