/*
 * Saves a copy of a file under a typed name and holds the state of the dialog that asks for it.
 * The typed name is checked, given a fitting extension, made unique in the target directory and
 * then used for the copy. The dialog state repeats the name check on each change, so saving starts
 * only with a valid name and while no other save runs. A save ends with a signal for its result
 * and then a request to close.
 */
#include "ui/connectors/save_files_as.h"

#include "context/file_helpers.h"
#include "l10n/s.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "ui/connectors/contact_dialogs.h"
#include "utils/received_file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

namespace vx {

namespace {

// The extension of the picture's real format ("png", "jpg", ...); "" for no picture.
QString pictureExtension(const QString &path)
{
    // The format is read from the content, since the file's own extension may not match it.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !reader.canRead())
        return {};
    // Qt names the format "jpeg"; files here get the shorter "jpg".
    if (format == "jpeg")
        return QStringLiteral("jpg");
    return QString::fromLatin1(format);
}

} // namespace

bool isValidSaveAsName(const QString &typed)
{
    // Spaces around the name are dropped before the checks, so a name of spaces alone is not valid
    // and does not count towards the length.
    const QString name = typed.trimmed();
    if (name.isEmpty() || name.size() > kSaveAsMaxLength || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return false;
    // Refuses both kinds of separator, which would lead out of the directory, and control
    // characters including DEL (0x7F).
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

std::optional<QString> saveAsFileName(const QString &typed, const QString &sourcePath)
{
    if (!isValidSaveAsName(typed))
        return std::nullopt;
    const QString name = typed.trimmed();
    const QFileInfo typedInfo(name);
    // The part after the last dot: "a.tar.gz" gives "gz" and the stem "a.tar"; the extra 1 removes
    // the dot.
    const QString typedSuffix = typedInfo.suffix();
    const QString stem
        = typedSuffix.isEmpty() ? name : name.left(name.size() - typedSuffix.size() - 1);
    // For a JPEG source, "photo.png" becomes "photo.jpg" and "photo.JPEG" stays. "v1.2" becomes
    // "v1.2.jpg", because "2" is no picture format and so belongs to the name.
    if (const QString real = pictureExtension(sourcePath); !real.isEmpty()) {
        const QString suffix = typedSuffix.toLower();
        const bool same = suffix == real || (real == QLatin1String("jpg") && suffix == "jpeg");
        if (same)
            return name;
        // A typed extension that is no picture's stays part of the name.
        const bool typedPicture
            = QImageReader::supportedImageFormats().contains(typedSuffix.toLower().toLatin1());
        return (typedPicture ? stem : name) + QLatin1Char('.') + real;
    }
    if (!typedSuffix.isEmpty())
        return name;
    // "notes" for a source "a.pdf" becomes "notes.pdf".
    const QString sourceSuffix = QFileInfo(sourcePath).suffix();
    return sourceSuffix.isEmpty() ? name : name + QLatin1Char('.') + sourceSuffix;
}

QCoro::Task<std::optional<QString>> saveFileAs(QString sourcePath, QString directory, QString typed)
{
    const std::optional<QString> name = saveAsFileName(typed, sourcePath);
    if (!name || !QFileInfo(sourcePath).isFile())
        co_return std::nullopt;
    // Made first, so the search for a free name and the copy work on an existing directory.
    QDir().mkpath(directory);
    const QString target = QDir(directory).filePath(uniqueFileName(directory, *name));
    try {
        // Awaited inside the try, so an exception of the copy is caught here and turned into none.
        co_return co_await copy(sourcePath, target);
    } catch (const FileSystemException &) {
        co_return std::nullopt;
    }
}

SaveFilesAsState::SaveFilesAsState(QObject *parent)
    : DialogState(parent)
{
}

SaveFilesAsState::SaveFilesAsState(QString sourcePath, QString name, QString directory,
                                   QObject *parent)
    : DialogState(parent)
    , _sourcePath(std::move(sourcePath))
    , _directory(std::move(directory))
{
    // Goes through setName so that the validity matches the proposed name from the start.
    setName(name);
}

void SaveFilesAsState::setName(const QString &name)
{
    if (_name == name)
        return;
    _name = name;
    _valid = isValidSaveAsName(name);
    Q_EMIT changed();
}

void SaveFilesAsState::save()
{
    // The processing test keeps a second click from starting another copy.
    if (!_valid || processing())
        return;
    run();
}

QCoro::Task<> SaveFilesAsState::run()
{
    // The dialog may be closed during the copy; the copy goes on, but nothing of this object is
    // touched afterwards.
    QPointer<SaveFilesAsState> self(this);
    setProcessing(true);
    const std::optional<QString> written = co_await saveFileAs(_sourcePath, _directory, _name);
    if (!self)
        co_return;
    setProcessing(false);
    if (written) {
        const ServiceRegistry &registry = ServiceRegistry::instance();
        // The toast needs the store; without one the save still reports its result.
        if (registry.isReady<AppStore>())
            registry.get<AppStore>()->showToast(S::savedToDownloads() + QDir::separator()
                                                + S::appTitle());
        Q_EMIT saved(*written);
    } else {
        Q_EMIT failed();
    }
    // Sent last, after the result signal, on success and on failure alike.
    Q_EMIT closeRequested();
}

void showSaveAsDialog(const QString &sourcePath, const QString &name, const QString &directory)
{
    showDialogWithState(QUrl(QStringLiteral("qrc:/Vantrelux/Connectors/SaveAsDialog.qml")),
                        new SaveFilesAsState(sourcePath, name, directory),
                        QStringLiteral("saveState"));
}

} // namespace vx
