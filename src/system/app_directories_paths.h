#pragma once

#include <QString>

namespace vx {

// The four directories the program uses, all absolute.
struct AppDirectoriesPaths
{
    QString downloadsPath; // where files are saved for the user
    QString databasePath; // data directory: databases, logs, chat backgrounds
    QString cachePath; // cache directory
    QString avatarsPath; // cachePath/images/avatars

    bool operator==(const AppDirectoriesPaths &) const = default;

    // Computes the record; `downloadsTitle` names the downloads sub-directory (the localized
    // application title). Throws LocatorException when the data directory cannot be found.
    static AppDirectoriesPaths compute(const QString &downloadsTitle);
    // Creates, each only when missing and with its parents, the cache directory, its
    // sub-directories and (except on macOS) the downloads sub-directory.
    void createDirectories() const;
};

} // namespace vx
