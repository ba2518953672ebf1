// File transfers of BaseHttpClient: multipart uploads with progress and cancellation, downloads.
#include "http/base/base_http_client.h"

#include "http/base/api_exceptions.h"
#include "http/base/response_envelope.h"
#include "http/base/upload_progress.h"
#include "system/caches_locator.h"
#include "system/deployment_config.h"
#include "system/logger.h"
#include "system/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

namespace vx {

namespace {

using Json = nlohmann::ordered_json;

// The area path is inserted as it stands and may hold several segments; only the id is encoded.
QString serverFilePath(const QString &areaPath, const QString &id)
{
    return QStringLiteral("/api/server/") + areaPath + QLatin1Char('/') + encodePathSegment(id);
}

// Beside the target, hidden, and never a name a downloaded file can have (those are checked
// by the file-name sanitiser, which keeps them as they are).
const QString kPartTemplate = QStringLiteral(".vxdownload-XXXXXX.part");

} // namespace

DownloadStream::DownloadStream(std::unique_ptr<HttpStream> stream, qint64 total,
                               ProgressCallback onProgress)
    : _stream(std::move(stream))
    , _total(total)
    , _onProgress(std::move(onProgress))
{
}

// Returns the next chunk, or nullopt at the end. A default-constructed object has no stream and
// ends at once. Progress is cumulative: chunks of 4 and 6 bytes with a total of 10 report (4, 10)
// and then (10, 10).
QCoro::Task<std::optional<QByteArray>> DownloadStream::next()
{
    if (!_stream)
        co_return std::nullopt;
    std::optional<QByteArray> chunk = co_await _stream->read();
    if (chunk) {
        _received += chunk->size();
        if (_onProgress)
            _onProgress(_received, _total);
    }
    co_return chunk;
}

// Sends files and fields as one multipart request and returns the data of the envelope. For its
// duration the upload is registered twice: under the path of its first file for stopUploading, and
// under the listener id for progress. A 401 renews the token and sends once more.
QCoro::Task<Json> BaseHttpClient::multipartData(QString path, HttpRequestType type,
                                                MultipartUpload upload)
{
    if (type != HttpRequestType::POST && type != HttpRequestType::PUT)
        throw ArgumentError(QStringLiteral("A multipart upload is a POST or a PUT"));
    auto alive = _alive;
    // Awaited before anything is registered, so an upload that gets no authorization leaves no
    // handle or stream behind.
    co_await requireAuthorization();
    ensureAlive(alive);
    _logger->i(QStringLiteral("Start file uploading"));

    // Held by pointer so the files can be dropped before the answer is judged. They must last
    // through the loop, because a second attempt after a 401 needs them again.
    auto temporary
        = std::make_unique<UploadTempFiles>(CachesLocator::getCacheDirectory(), upload.binaryFiles);
    QList<UploadFile> files = upload.files + temporary->files();

    auto cancel = CancelToken::create();
    // Only the first entry of `upload.files` serves as the key. An upload made of binary files
    // alone has no path, so stopUploading cannot reach it.
    const QString handlePath = upload.files.isEmpty() ? QString() : upload.files.first().path;
    if (!handlePath.isEmpty())
        _uploadCancelHandles.insert(handlePath, cancel);

    // A QPointer turns null when the stream is deleted, so the progress callback below does
    // nothing after that instead of using a dangling pointer.
    QPointer<UploadProgressStream> stream;
    ProgressCallback onProgress = upload.onProgress;
    const QString listenerId = upload.progressListenerId;
    if (!listenerId.isEmpty()) {
        stream = new UploadProgressStream(this);
        // A listener id belongs to one upload at a time: the newer one closes the older one's
        // stream and takes its entry.
        if (auto previous = _uploadProgressStreams.value(listenerId)) {
            previous->close();
            previous->deleteLater();
        }
        _uploadProgressStreams.insert(listenerId, stream);
        onProgress = [stream](qint64 sent, qint64 total) {
            if (stream)
                stream->report(sent, total);
        };
    }
    // Until the request has really ended, whatever the progress said.
    auto finished = qScopeGuard([this, alive, handlePath, cancel, listenerId, stream] {
        if (!*alive)
            return;
        // Compared before removal, since a later upload of the same path may have replaced the
        // entry. If A and B share a path and A ends first, the map holds B's token, and B can
        // still be stopped.
        if (!handlePath.isEmpty() && _uploadCancelHandles.value(handlePath) == cancel)
            _uploadCancelHandles.remove(handlePath);
        if (stream) {
            if (_uploadProgressStreams.value(listenerId) == stream)
                _uploadProgressStreams.remove(listenerId);
            stream->close();
            stream->deleteLater();
        }
    });
    // Emitted after the stream is registered, so a directly connected slot can already call
    // subscribeToUploadingProgress.
    if (stream)
        Q_EMIT uploadingStarted(listenerId);

    HttpCall call;
    call.method = methodName(type);
    call.url = address(QStringLiteral("/api/server/") + path);
    // A factory with its own copies instead of finished bytes, so the body can be built anew for
    // each sending.
    call.makeBody = [fields = upload.fields, files, groupKey = upload.groupKey] {
        return buildMultipart(fields, files, groupKey);
    };
    call.retry = type == HttpRequestType::POST ? RetryMode::NeverSent : RetryMode::Idempotent;
    call.cancel = cancel;
    call.onUploadProgress = onProgress;

    // At most two rounds: only a 401 in the first one continues the loop. A second 401 is an
    // ordinary failure.
    for (bool refreshed = false;; refreshed = true) {
        // The token this round was sent with. _accessToken may change during the request, and
        // renewRejectedToken has to be told which one was refused.
        const QString token = _accessToken;
        call.headers = { { "authorization", token.toUtf8() }, { "accept", "application/json" } };
        JsonAnswer answer;
        std::exception_ptr failure;
        // Only noted in the handler, because C++ does not allow co_await inside a catch block; the
        // renewal follows after it.
        bool unauthorized = false;
        try {
            HttpAnswer reply = co_await _sender->send(call);
            ensureAlive(alive);
            answer.status = reply.status;
            answer.body = envelope::parse(reply.body);
        } catch (const HttpClientClosedException &) {
            throw;
        } catch (const SocketException &) {
            throw;
        } catch (const UploadFileException &) {
            throw;
        } catch (const RequestCancelledException &) {
            // The callers of an upload see a cancellation as an exception of its own; a closed
            // client, a network failure and an unreadable upload file pass through unchanged.
            throw RequestInterruptedException();
        } catch (const HttpStatusException &e) {
            if (e.status() == 401 && !refreshed)
                unauthorized = true;
            else
                failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (unauthorized) {
            co_await renewRejectedToken(token);
            ensureAlive(alive);
            continue;
        }
        // The temporary files go whatever the outcome.
        temporary.reset();
        if (failure) {
            _logger->e(QStringLiteral("File upload failed"), LogError(failure));
            // Whatever else failed is judged as a 500 without a body. An HttpStatusException with
            // status 404 and an envelope that does not parse both reach checkResponseCode this
            // way, and the real cause is only in the log.
            answer = JsonAnswer { 500, nullptr };
        }
        checkResponseCode(answer.status);
        checkBody(answer.body);
        _logger->i(QStringLiteral("File uploading successfully finished"));
        co_return envelope::data(answer.body);
    }
}

// Works only while the upload is registered, from just before `uploadingStarted` until the request
// ends; otherwise it throws.
QMetaObject::Connection
BaseHttpClient::subscribeToUploadingProgress(const QString &listenerId,
                                             std::function<void(int)> onPercent)
{
    UploadProgressStream *stream = _uploadProgressStreams.value(listenerId);
    if (!stream)
        throw StateError(QStringLiteral("No upload is registered under this listener id"));
    // The stream is also the context object, so the connection goes away with it and needs no
    // explicit disconnect.
    return connect(stream, &UploadProgressStream::progress, stream, std::move(onPercent));
}

// Knows only uploads that were given a listener id.
bool BaseHttpClient::isUploading(const QString &listenerId) const
{
    return !_uploadProgressStreams.value(listenerId).isNull();
}

// Returns true if at least one path had a running upload. Paths without one are skipped.
bool BaseHttpClient::stopUploading(const QStringList &paths)
{
    bool stopped = false;
    for (const QString &path : paths) {
        // `take` removes the entry at once: a path listed twice is cancelled once, and the guard
        // of the upload then finds nothing to remove.
        std::shared_ptr<CancelToken> handle = _uploadCancelHandles.take(path);
        if (!handle)
            continue;
        handle->cancel();
        _logger->i(QStringLiteral("File uploading has been stopped"));
        stopped = true;
    }
    return stopped;
}

// Loads the whole file into memory. An empty result stands for a cancellation, an empty body, or
// an envelope that passed checkBody but carries no file; other failures throw.
QCoro::Task<std::optional<QByteArray>> BaseHttpClient::downloadFile(QString areaPath, QString id,
                                                                    DownloadOptions options)
{
    auto alive = _alive;
    _logger->i(QStringLiteral("Start file downloading"));
    HttpCall call;
    call.method = "GET";
    call.url = address(serverFilePath(areaPath, id));
    call.retry = RetryMode::Idempotent;
    call.cancel = options.cancelToken;
    call.onDownloadProgress = options.onProgress;

    for (bool refreshed = false;; refreshed = true) {
        const QString token = _accessToken;
        // Rebuilt in each round, because the second one must carry the renewed token.
        call.headers.clear();
        if (options.authenticated)
            call.headers.append({ "authorization", token.toUtf8() });
        layOver(call.headers, options.headers);

        HttpAnswer answer;
        bool unauthorized = false;
        try {
            answer = co_await _sender->send(call);
        } catch (const RequestCancelledException &) {
            co_return std::nullopt;
        } catch (const HttpStatusException &e) {
            // Without `authenticated` no token was sent, so renewing one would not help; the 401
            // goes to the caller.
            if (!(options.authenticated && e.status() == 401 && !refreshed))
                throw;
            unauthorized = true;
        }
        ensureAlive(alive);
        if (unauthorized) {
            co_await renewRejectedToken(token);
            ensureAlive(alive);
            continue;
        }
        checkResponseCode(answer.status);
        if (answer.body.isEmpty()) {
            _logger->w(QStringLiteral("File data is empty"));
            co_return std::nullopt;
        }
        // This header is what tells a file from an envelope.
        if (answer.header("content-disposition")) {
            _logger->i(QStringLiteral("File downloading successfully finished"));
            co_return answer.body;
        }
        // No file: an envelope, usually an error.
        checkBody(envelope::parse(answer.body));
        co_return std::nullopt;
    }
}

// Sends just the given headers: no access token is added, and so a 401 is not followed by a
// renewal.
QCoro::Task<std::unique_ptr<DownloadStream>>
BaseHttpClient::downloadFileAsStream(QString areaPath, QString id, HttpHeaders headers,
                                     ProgressCallback onProgress)
{
    auto alive = _alive;
    _logger->i(QStringLiteral("Start file downloading"));
    HttpCall call;
    call.method = "GET";
    call.url = address(serverFilePath(areaPath, id));
    call.headers = std::move(headers);
    call.retry = RetryMode::Idempotent;

    std::unique_ptr<HttpStream> stream = co_await _sender->open(std::move(call));
    ensureAlive(alive);
    co_return co_await fileStream(std::move(stream), std::move(onProgress));
}

// The counterpart of downloadFile for streams. A 401 shows when the stream is opened, so the token
// is renewed before the caller has seen a single chunk. A cancellation is not turned into an empty
// result here.
QCoro::Task<std::unique_ptr<DownloadStream>>
BaseHttpClient::openDownload(QString areaPath, QString id, DownloadOptions options)
{
    auto alive = _alive;
    _logger->i(QStringLiteral("Start file downloading"));
    HttpCall call;
    call.method = "GET";
    call.url = address(serverFilePath(areaPath, id));
    call.retry = RetryMode::Idempotent;
    call.cancel = options.cancelToken;

    for (bool refreshed = false;; refreshed = true) {
        const QString token = _accessToken;
        call.headers.clear();
        if (options.authenticated)
            call.headers.append({ "authorization", token.toUtf8() });
        layOver(call.headers, options.headers);

        std::unique_ptr<HttpStream> stream;
        bool unauthorized = false;
        try {
            stream = co_await _sender->open(call);
        } catch (const HttpStatusException &e) {
            if (!(options.authenticated && e.status() == 401 && !refreshed))
                throw;
            unauthorized = true;
        }
        ensureAlive(alive);
        if (unauthorized) {
            co_await renewRejectedToken(token);
            ensureAlive(alive);
            continue;
        }
        co_return co_await fileStream(std::move(stream), std::move(options.onProgress));
    }
}

// Writes the download to a temporary file beside the target and renames it when complete, so the
// target never holds half a file. Until the rename QTemporaryFile deletes the part file on
// destruction, which covers every throw below.
QCoro::Task<> BaseHttpClient::saveFile(QString areaPath, QString id, QString targetPath,
                                       DownloadOptions options)
{
    auto alive = _alive;
    // Copied now, because `options` is moved into openDownload below.
    const std::shared_ptr<CancelToken> token = options.cancelToken;
    const qint64 maxBytes = options.maxBytes;
    std::unique_ptr<DownloadStream> stream
        = co_await openDownload(std::move(areaPath), std::move(id), std::move(options));
    ensureAlive(alive);
    const auto tooLarge = [] {
        return DownloadException(QStringLiteral("The file is too large"));
    };
    // A first check by the announced size. An unknown size is -1 and passes; the running count in
    // the loop then enforces the limit. With maxBytes 1000 and two chunks of 600 bytes, the second
    // brings the count to 1200 and throws before it is written. A limit of 0 or less means none.
    if (maxBytes > 0 && stream->total() > maxBytes)
        throw tooLarge();
    const QFileInfo target(targetPath);
    if (!makePrivatePath(target.absolutePath()))
        throw DownloadException(QStringLiteral("Cannot create the download directory"));
    // Made 0600.
    QTemporaryFile part(QDir(target.absolutePath()).filePath(kPartTemplate));
    if (!part.open())
        throw DownloadException(QStringLiteral("Cannot create a temporary file: ")
                                + part.errorString());
    qint64 written = 0;
    while (std::optional<QByteArray> chunk = co_await stream->next()) {
        written += chunk->size();
        if (maxBytes > 0 && written > maxBytes)
            throw tooLarge();
        if (part.write(*chunk) != chunk->size())
            throw DownloadException(QStringLiteral("Cannot write the file: ") + part.errorString());
    }
    // Whatever arrived after a cancellation is not kept.
    if (!*alive || (token && token->isCancelled()))
        throw RequestCancelledException(QStringLiteral("Request cancelled"));
    // Also reached when the server sent an envelope instead of a file: the stream from fileStream
    // then ends without a chunk.
    if (written == 0)
        throw DownloadException(QStringLiteral("File data is empty"));
    // Buffered data is written out before the rename, so a full disk is noticed while the target
    // is still untouched.
    if (!part.flush())
        throw DownloadException(QStringLiteral("Cannot write the file: ") + part.errorString());
    // Never over another file: one that appeared at the target meanwhile stays.
    if (part.rename(target.absoluteFilePath())) {
        // The name is the target's now: it stays.
        part.setAutoRemove(false);
    } else {
        // A failed rename is an error only if the target is not there. QFileInfo caches what it
        // has read, and this is the first query that touches the file itself; an earlier
        // `exists()` on `target` would give a stale answer here.
        if (!target.exists())
            throw DownloadException(QStringLiteral("Cannot move the file into place: ")
                                    + part.errorString());
        _logger->w(QStringLiteral("A file appeared at the download's target; it is kept"));
    }
    _logger->i(QStringLiteral("File downloading successfully finished"));
}

// Decides by the head whether a file follows. If so, the unread stream is wrapped; if not, the
// answer is read in full and checked as an envelope.
QCoro::Task<std::unique_ptr<DownloadStream>>
BaseHttpClient::fileStream(std::unique_ptr<HttpStream> stream, ProgressCallback onProgress)
{
    // An answer without a file is an envelope: a few hundred bytes, never a body to keep.
    constexpr qsizetype kMaxEnvelope = 1 << 20;
    auto alive = _alive;
    const HttpAnswer &head = stream->head();
    if (head.header("content-disposition")) {
        // -1 stands for an unknown size. A content-length of " 2048 " gives 2048; one that is no
        // number leaves -1.
        qint64 total = -1;
        if (auto length = head.header("content-length")) {
            bool ok = false;
            const qint64 value = length->trimmed().toLongLong(&ok);
            if (ok)
                total = value;
        }
        co_return std::make_unique<DownloadStream>(std::move(stream), total, std::move(onProgress));
    }
    QByteArray whole;
    while (std::optional<QByteArray> chunk = co_await stream->read()) {
        whole += *chunk;
        // The limit is 1 << 20 = 1 048 576 bytes. It is tested after each chunk, so at most one
        // chunk more than that is held.
        if (whole.size() > kMaxEnvelope)
            throw HttpProtocolException(QStringLiteral("An answer without a file is too long"));
    }
    ensureAlive(alive);
    checkBody(envelope::parse(whole));
    // Never null: the caller gets a stream that ends at its first `next`.
    co_return std::make_unique<DownloadStream>();
}

// The request carries none of the client's headers, so the access token does not go to another
// host. A cancellation reaches the caller as an exception, unlike in downloadFile.
QCoro::Task<std::optional<QByteArray>>
BaseHttpClient::downloadExternalFile(QUrl address, std::shared_ptr<CancelToken> cancel)
{
    // The same rule as for the gateway: https, or http to this machine only.
    if (!DeploymentConfig::isAllowed(address) || address.scheme().startsWith(QLatin1String("ws")))
        throw ArgumentError(QStringLiteral("Not an https address"));
    auto alive = _alive;
    _logger->i(QStringLiteral("Start external file downloading"));
    HttpCall call;
    call.method = "GET";
    call.url = std::move(address);
    call.retry = RetryMode::Idempotent;
    call.cancel = std::move(cancel);
    HttpAnswer answer = co_await _sender->send(std::move(call));
    ensureAlive(alive);
    checkResponseCode(answer.status);
    if (answer.body.isEmpty()) {
        _logger->w(QStringLiteral("File data is empty"));
        co_return std::nullopt;
    }
    _logger->i(QStringLiteral("File downloading successfully finished"));
    co_return answer.body;
}

} // namespace vx
