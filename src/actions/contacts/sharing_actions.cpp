/*
 * Carries out what the user shares or drafts: a draft goes to the store and then the database,
 * links go out as text messages, and a share becomes either one text message or a batch of files.
 * Files are checked and copied one after another, and the batch is handed to FileSharingHooks only
 * after the whole loop has passed. The hooks, notices and navigators are optional services, looked
 * up when needed.
 */
#include "actions/contacts/sharing_actions.h"

#include "actions/contacts/contact_list_hooks.h"
#include "actions/contacts/file_sharing_hooks.h"
#include "actions/messages/text_message_actions.h"
#include "app_context/app_context_holder.h"
#include "db/dao/draft_dao.h"
#include "http/base/api_call.h"
#include "l10n/s.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "services/navigator_keys.h"
#include "services/notices.h"
#include "services/services.h"
#include "system/logger.h"
#include "system/private_files.h"
#include "utils/uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

namespace {

constexpr qint64 kMebibyte = 1048576;

// Takes the part after the last dot, with the dot put back: "a.tar.gz" gives ".gz", and a name
// without a dot gives an empty string, so the result can be appended as it is.
QString extensionOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// Copies the user's file into the cache directory; the original stays. Throws FileReadException
// when the copy cannot be made.
QString copyIntoCache(const QString &file, const QString &directory, const QString &name)
{
    if (!makePrivatePath(directory))
        throw FileReadException(QStringLiteral("Cannot create ") + directory);
    const QString target = QDir(directory).filePath(name);
    // QFile::copy does not overwrite: an existing target makes it fail, so callers pass a name
    // built from a fresh id.
    if (!QFile::copy(file, target))
        throw FileReadException(QStringLiteral("Cannot copy the shared file"));
    // The copy takes over the permissions of the user's file, so they are replaced with the
    // private mode afterwards.
    QFile::setPermissions(target, kPrivateFileMode);
    return target;
}

} // namespace

QCoro::Task<std::optional<AppState>> UpdateDraftAction::reduce()
{
    // The store comes first, so the draft is visible in the state before the database write is
    // awaited.
    store().dispatch(UpdateDraftReducer({ .chatId = chatId, .text = text }));
    const DraftDO row(chatId, text);
    co_await DraftDAO().insert(row);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> SendLinkAction::reduce()
{
    // The id itself travels as the message text; the type and the "mediaType" metadata mark it as
    // a link. The lambda returns the pending dispatch, and the loops await each one before
    // starting the next, which keeps the messages in order.
    const auto send = [this](const QString &id, MessageType type, const char *mediaType) {
        SendTextMessageAction message { .text = id,
                                        .receivers = receivers,
                                        .type = type,
                                        .metadata = Json { { "mediaType", mediaType } } };
        return store().dispatchFuture(std::move(message));
    };
    // An absent list counts as an empty one.
    for (const QString &id : contactIds.value_or(QStringList()))
        co_await send(id, MessageType::LINK_CONTACT, "LINK_CONTACT");
    for (const QString &id : channelIds.value_or(QStringList()))
        co_await send(id, MessageType::LINK_CHANNEL, "LINK_CHANNEL");
    if (onComplete)
        onComplete();
    co_return std::nullopt;
}

// With the id "u1", "photo.PNG" becomes "u1.PNG", while "scan.bmp" and a name without an extension
// become "u1.jpg". Only the name is chosen here; the bytes are not converted.
QString ShareAction::imageFileName(const QString &id, const QString &path)
{
    static const QStringList kKept { QStringLiteral(".jpeg"), QStringLiteral(".jpg"),
                                     QStringLiteral(".heic"), QStringLiteral(".png"),
                                     QStringLiteral(".gif"),  QStringLiteral(".webp") };
    const QString extension = extensionOf(path);
    return id + (kKept.contains(extension.toLower()) ? extension : QStringLiteral(".jpg"));
}

QCoro::Task<std::optional<AppState>> ShareAction::reduce()
{
    if (!files || files->isEmpty()) {
        SendTextMessageAction message { .text = text, .receivers = receivers };
        co_await store().dispatchFuture(std::move(message));
        // One receiver leads to that chat; any other number returns to the split view, since there
        // is no single chat to open.
        if (receivers.size() == 1) {
            if (const auto hooks = optionalService<ContactListHooks>())
                hooks->selectContact(receivers.first());
        } else if (const auto keys = optionalService<NavigatorKeys>()) {
            if (Navigator *root = keys->root())
                root->popUntil(QStringLiteral("/splitView"));
        }
        co_return std::nullopt;
    }

    const int limitMb = common().remoteConfig->fileSizeLimitMb;
    // Widened before multiplying: a limit of 2048 MiB is 2147483648 bytes, one more than a 32-bit
    // int can hold.
    const qint64 limit = qint64(limitMb) * kMebibyte;
    const QString cache = appContext()->systemPaths().cachePath;
    const std::shared_ptr<FileSharingHooks> hooks = optionalService<FileSharingHooks>();
    bool tooLarge = false;
    QList<FileData> toSend;
    for (const FileData &file : *files) {
        const QFileInfo info(file.file);
        // One unreadable file ends the whole share: sending starts after the loop, so no file has
        // gone out yet.
        if (!info.isFile())
            throw FileReadException(QStringLiteral("The shared file cannot be read"));
        // A file of exactly the limit still passes. Larger ones are skipped, and a single notice
        // after the loop covers them all.
        if (info.size() > limit) {
            tooLarge = true;
            continue;
        }
        QString path = file.file;
        if (file.mediaType == MediaType::IMAGE) {
            path = copyIntoCache(file.file, QDir(cache).filePath(QStringLiteral("images")),
                                 imageFileName(uuidV1(), file.file));
            // The thumbnail is awaited here, so it has been requested and finished before
            // sendFiles gets the path.
            if (hooks)
                co_await hooks->thumbnailImage(path);
        } else if (file.mediaType == MediaType::VIDEO) {
            path = copyIntoCache(file.file, QDir(cache).filePath(QStringLiteral("video")),
                                 uuidV1() + extensionOf(file.file));
            // The base name of the copy is the fresh id without its extension.
            if (hooks)
                co_await hooks->thumbnailVideo(path, QFileInfo(path).completeBaseName());
        }
        // Images and videos are listed under the name and path of their cache copy, other files
        // under their original ones.
        toSend.append(FileData(QFileInfo(path).fileName(), path, file.mediaType));
    }
    if (tooLarge) {
        if (const auto notices = optionalService<UiNotices>())
            notices->toast(S::fileIsTooLarge(limitMb));
    }
    // When all files were too large there is nothing to send, and missing hooks are then no error.
    if (!toSend.isEmpty()) {
        if (!hooks)
            throw StateError(QStringLiteral("Files cannot be sent: no file sending is bound"));
        co_await hooks->sendFiles(text, receivers, std::move(toSend));
    }
    co_return std::nullopt;
}

} // namespace vx
