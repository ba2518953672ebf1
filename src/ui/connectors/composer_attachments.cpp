/*
 * Picker, clipboard and URL lists all lead into attachFiles(), which appends plain files at once
 * and hands pictures and videos to the coroutine prepare(). While that runs the mode is
 * PROCESSING, which disables sending. The coroutine holds the connector weakly and compares
 * _generation, which fullReset() raises, to notice that its results are no longer wanted. A plain
 * file among the attachments makes the whole message FILE; otherwise prepared media make it MEDIA.
 */
#include "ui/connectors/composer_connectors.h"

#include "format/text_utils.h"
#include "l10n/s.h"
#include "services/services.h"
#include "system/logger.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

// The composer's attached files: picked, dropped or pasted, checked against the size limit,
// prepared (pictures shrunk, videos copied into the cache) and shown in the attachment bar.

namespace vx {

// A file waiting for prepare(), with the kind that decides between the image and the video route.
struct InputExtendedConnector::Pending
{
    FileInfo file;
    AttachKind kind;
};

// Starts from the current type, so a FILE set by an earlier call is kept. With pictures or videos
// the returned type is provisional: _messageType is set when prepare() is done.
MessageType InputExtendedConnector::attachFiles(QList<FileInfo> files)
{
    MessageType result = _messageType;
    bool tooLarge = false;
    QList<Pending> pending;
    for (const FileInfo &file : files) {
        if (file.path.isEmpty())
            continue;
        // Every kind of file is held to the limit here, not first at the upload.
        if (file.size > sizeLimit()) {
            // Only remembered here, so several oversized files give a single notice after the
            // loop.
            tooLarge = true;
            continue;
        }
        const AttachKind kind = attachKindOf(file);
        switch (kind) {
        case AttachKind::File:
            result = MessageType::FILE;
            _attached.append(FileData(file.name, file.path, MediaType::FILE));
            break;
        case AttachKind::UnsupportedImage:
            if (store())
                store()->logger().w(QStringLiteral("Error getting attaching image size"));
            result = MessageType::FILE;
            _attached.append(FileData(file.name, file.path, MediaType::FILE));
            _actions->toast(S::imageFormatUnsupported() + QLatin1Char(' ') + S::canBeSentAsFile());
            break;
        case AttachKind::Image:
            // FILE wins in either order: a picture and a PDF give FILE, while a picture alone
            // turns TEXT into MEDIA.
            result = result == MessageType::FILE ? MessageType::FILE : MessageType::MEDIA;
            pending.append({ file, kind });
            break;
        case AttachKind::Video:
            // The type is left alone here, since prepare() turns whatever is not FILE into MEDIA
            // at its end.
            pending.append({ file, kind });
            break;
        }
    }
    if (!pending.isEmpty()) {
        const InputMode previous = _mode;
        _mode = InputMode::PROCESSING;
        _progress = 0;
        Q_EMIT stateChanged();
        // A QPointer is passed because the coroutine can outlive the connector, and the generation
        // of this moment marks which composer content the files belong to.
        prepare(QPointer<InputExtendedConnector>(this), pending, previous, result, _generation);
    } else {
        _messageType = result;
        Q_EMIT stateChanged();
    }
    if (tooLarge)
        _actions->toast(S::fileIsTooLarge(viewModel().fileSizeLimitMb));
    return result;
}

QCoro::Task<> InputExtendedConnector::prepare(QPointer<InputExtendedConnector> self,
                                              QList<Pending> pending, InputMode previous,
                                              MessageType result, int generation)
{
    // Read before the first wait, while the connector is sure to exist.
    const QString cache = self->cachePath();
    // The tasks are created before the first one is awaited, so their work can overlap; awaiting
    // them by index keeps the order in which the files were picked.
    std::vector<QCoro::Task<FileData>> tasks;
    for (const Pending &p : pending) {
        if (p.kind == AttachKind::Image)
            tasks.push_back(prepareImage(
                p.file.path,
                imageTargetPath(cache, QMimeDatabase().mimeTypeForFile(p.file.path).name())));
        else
            tasks.push_back(prepareVideo(p.file.path, cache));
    }
    QList<FileData> prepared;
    bool failed = false;
    for (qsizetype i = 0; i < qsizetype(tasks.size()); ++i) {
        try {
            prepared.append(co_await std::move(tasks[size_t(i)]));
        } catch (const std::exception &e) {
            // The file goes as it is rather than not at all.
            failed = true;
            prepared.append(FileData(pending[i].file.name, pending[i].file.path, MediaType::FILE));
            if (self && self->store())
                self->store()->logger().w(QStringLiteral("An attached file could not be prepared: ")
                                          + QString::fromUtf8(e.what()));
        }
        // The connector may have been destroyed during the wait, so this check comes before its
        // members are used again.
        if (!self)
            co_return;
        if (self->_generation == generation) {
            // Whole-number steps: three files add 33 each and end at 99, not 100.
            self->_progress += 100 / int(tasks.size());
            Q_EMIT self->stateChanged();
        }
    }
    if (!self)
        co_return;
    // The composer was reset meanwhile, so the prepared files are dropped. The signal is still
    // sent, so that a listener does not wait forever.
    if (self->_generation != generation) {
        Q_EMIT self->filesPrepared();
        co_return;
    }
    bool tooLarge = false;
    for (const FileData &file : prepared) {
        // Checked again because the prepared file, not the picked one, is what gets sent, and its
        // size can differ.
        if (QFileInfo(file.file).size() > self->sizeLimit()) {
            tooLarge = true;
            continue;
        }
        self->_attached.append(file);
    }
    // One failed file is attached as a plain FILE, and that makes the message FILE as a whole.
    self->_messageType
        = result == MessageType::FILE || failed ? MessageType::FILE : MessageType::MEDIA;
    // The mode is put back before actualizeMode(), which does nothing during PROCESSING. A reply
    // started meanwhile thus turns DEFAULT into REPLY.
    self->_mode = previous;
    self->actualizeMode();
    Q_EMIT self->stateChanged();
    if (tooLarge)
        self->_actions->toast(S::fileIsTooLarge(self->viewModel().fileSizeLimitMb));
    if (failed)
        self->_actions->toast(S::imageFormatUnsupported() + QLatin1Char(' ')
                              + S::canBeSentAsFile());
    Q_EMIT self->filesPrepared();
}

// Returns whether the paste was dealt with here; false leaves the data, such as plain text, to the
// caller.
bool InputExtendedConnector::pasteData(const QMimeData &data)
{
    std::optional<QList<FileInfo>> files;
    try {
        files = filesOfPaste(data, cachePath());
    } catch (const std::exception &e) {
        if (store())
            store()->logger().w(QStringLiteral("The pasted image could not be stored: ")
                                + QString::fromUtf8(e.what()));
        // Still counts as handled: the data was meant as an attachment, even though none could be
        // made.
        return true;
    }
    if (!files)
        return false;
    attachFiles(*files);
    return true;
}

bool InputExtendedConnector::paste()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && pasteData(*data);
}

void InputExtendedConnector::pickFiles()
{
    choose(QPointer<InputExtendedConnector>(this));
}

QCoro::Task<> InputExtendedConnector::choose(QPointer<InputExtendedConnector> self)
{
    // The local shared pointer keeps the chooser alive while its dialog is open.
    const std::shared_ptr<FileChooser> chooser = optionalService<FileChooser>();
    if (!chooser)
        co_return;
    const QStringList paths = co_await chooser->chooseFiles();
    // The composer may be gone by the time the dialog closes, and an empty list means that nothing
    // was chosen.
    if (self && !paths.isEmpty())
        self->attachFiles(fileInfosOf(paths));
}

void InputExtendedConnector::attachUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        // Web addresses and other non-local URLs are skipped without a notice.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    attachFiles(fileInfosOf(paths));
}

// Attaches one picture and sends it at once, together with the text and files already in the
// composer. It does not pass through attachFiles(), so the file goes out as it stands.
void InputExtendedConnector::sendFile(const QString &name, const QString &path)
{
    if (!chat() || path.isEmpty())
        return;
    _attached.append(FileData(name, path, MediaType::IMAGE));
    _messageType = _messageType == MessageType::FILE ? MessageType::FILE : MessageType::MEDIA;
    // Built only after the append, because the QUOTE entry copies _attached while the map is made.
    const auto methods = buildSendMessageButtonMethods();
    const auto method = methods.find(_targetType.value_or(_messageType));
    if (method != methods.end())
        (*method)();
    Q_EMIT stateChanged();
}

void InputExtendedConnector::removeAttachment(int index)
{
    if (index < 0 || index >= _attached.size())
        return;
    _attached.removeAt(index);
    // Without this, send() would still pick the file entry with no files left. While others
    // remain, the type stays as it was.
    if (_attached.isEmpty())
        _messageType = MessageType::TEXT;
    Q_EMIT stateChanged();
}

// Sizes are read from disk at each call, so they are those of the prepared files rather than of
// the originals.
QVariantList InputExtendedConnector::attachments() const
{
    QVariantList list;
    for (const FileData &file : _attached) {
        list << QVariantMap { { QStringLiteral("name"), file.name },
                              { QStringLiteral("path"), file.file },
                              { QStringLiteral("mediaType"), enumText(file.mediaType) },
                              { QStringLiteral("size"), sizeToStr(QFileInfo(file.file).size()) } };
    }
    return list;
}

} // namespace vx
