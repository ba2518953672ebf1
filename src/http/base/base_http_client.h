#pragma once

#include "http/base/async_lock.h"
#include "http/base/auth_completer.h"
#include "http/base/cancel_token.h"
#include "http/base/http_sender.h"
#include "http/base/http_types.h"
#include "http/base/multipart_form.h"
#include "http/base/payload_reader.h"
#include "modules/wait_source.h"
#include "utils/exception.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace vx {

// A file download that could not put its file in place.
VX_DECLARE_EXCEPTION(DownloadException, Exception)

class AppContextHolder;
class Logger;
class Timer;
class UpdateRequiredDialogs;
class UploadProgressStream;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

// A multipart upload (sendListenableMultipartRequest).
struct MultipartUpload
{
    // Form fields, in order: name and text.
    QList<QPair<QString, QString>> fields;
    // In-memory files, name and bytes; sent after `files` from temporary files.
    QList<QPair<QString, QByteArray>> binaryFiles;
    // Files on disk; the first one's path is the handle that stopUploading takes.
    QList<UploadFile> files;
    // The field name of every file part.
    QString groupKey = QStringLiteral("file");
    // (bytes sent, total); replaced by the progress stream when a listener id is given.
    ProgressCallback onProgress;
    // Publishes the upload's percent under this id (subscribeToUploadingProgress).
    QString progressListenerId;
};

// A download of a gateway file (downloadFile).
struct DownloadOptions
{
    // Sends the current access token, without waiting for authorization.
    bool authenticated = true;
    std::shared_ptr<CancelToken> cancelToken;
    HttpHeaders headers;
    // (bytes received, total; -1 when unknown).
    ProgressCallback onProgress;
    // saveFile: the most bytes the file may have (0: no bound); a longer one fails.
    qint64 maxBytes = 0;
};

// A streamed download: chunks as they arrive. Must outlive each next() it is given.
class DownloadStream
{
public:
    DownloadStream() = default;
    DownloadStream(std::unique_ptr<HttpStream> stream, qint64 total, ProgressCallback onProgress);
    // The next chunk; none at the end (at once for an empty stream).
    QCoro::Task<std::optional<QByteArray>> next();
    // -1 when the answer gave no length.
    qint64 total() const { return _total; }

private:
    std::unique_ptr<HttpStream> _stream;
    qint64 _total = -1;
    qint64 _received = 0;
    ProgressCallback _onProgress;
};

// The one HTTP transport of the program: JSON requests to the gateway's services with the
// response envelope and its logical codes, token authorization and refresh, multipart uploads
// with progress and cancellation, downloads. A long-lived service on the event loop; what it
// logs never holds a header, token, body, key or message text.
//
// An area API class sends a request with
//     auto items = co_await httpClient()->processAuthenticatedRequest<Json>(
//         HttpRequestType::POST, QStringLiteral("message/list"), RequestBody(json));
// and gets "entity"."data" read as T (void: nothing). Failures are exceptions: the logical ones
// of api_exceptions.h, NotAuthorizedException, GeneralServerErrorException for network trouble.
class BaseHttpClient : public QObject, public WaitSource
{
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using AuthorizedCallback = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds kRefreshAhead { 30000 };
    static constexpr std::chrono::milliseconds kAuthRetryDelay { 5000 };
    // The longest token lifetime kept, in minutes (some 4,000 years); a longer one from the
    // service is taken as this, a negative one as 0 (expired), so that no sum of times
    // overflows.
    static constexpr qint64 kMaxTokenLifetimeMinutes = std::numeric_limits<qint32>::max();

    // `gateway`: the origin every address starts with.
    BaseHttpClient(std::shared_ptr<Logger> logger, std::shared_ptr<AppContextHolder> context,
                   QUrl gateway, HttpTimeouts timeouts = {});
    ~BaseHttpClient() override;

    // The registry's factory: the HTTP logger, the context holder and the configured gateway.
    static QCoro::Task<std::shared_ptr<BaseHttpClient>> init();

    const QUrl &gateway() const { return _gateway; }
    void setUpdateDialogs(std::shared_ptr<UpdateRequiredDialogs> dialogs);

    // The program is ending: requests in flight fail (HttpClientClosedException) and so does
    // every later one; whoever waits for an authorization gets FAIL, and none starts any more.
    void closeWaits() override;

    // --- JSON requests -------------------------------------------------------------------

    // A request to `service`'s prefix, a slash and `path`, with the access token; T read from
    // "entity"."data". Fails with NotAuthorizedException at once when there is no token.
    template<typename T = void>
    QCoro::Task<T> processAuthenticatedRequest(HttpRequestType type, QString path,
                                               std::optional<RequestBody> payload = std::nullopt,
                                               Service service = Service::SERVER)
    {
        Json data = co_await authenticatedData(type, std::move(path), std::move(payload), service);
        if constexpr (!std::is_void_v<T>)
            co_return readPayload<T>(data);
    }

    // POST of `payload` to "/api/server/user" without the authorization header.
    template<typename T = void> QCoro::Task<T> processNotAuthenticatedRequest(RequestBody payload)
    {
        Json data = co_await notAuthenticatedData(std::move(payload));
        if constexpr (!std::is_void_v<T>)
            co_return readPayload<T>(data);
    }

    // The same, giving "entity"."data" as JSON (null when absent).
    QCoro::Task<Json> authenticatedData(HttpRequestType type, QString path,
                                        std::optional<RequestBody> payload,
                                        Service service = Service::SERVER);
    QCoro::Task<Json> notAuthenticatedData(RequestBody payload);

    // --- Authorization ------------------------------------------------------------------

    // Stores the account's ids and starts an authorization; returns at once. `onAuthorized`
    // runs once, after the first successful authorization of the run.
    void auth(AuthorizedCallback onAuthorized, QString serverId, QString userId);
    // The current result, after starting a refresh (expired token) or an authorization (no
    // token yet) when one is due.
    QCoro::Task<AuthResultType> authorization();
    // Refreshes the token even when it is fresh; joins a refresh that is running.
    QCoro::Task<AuthResultType> forceTokenRefresh();
    // Stores "access_token", "refresh_token" and "ttl_access_token_minutes" of an answer.
    void updateTokens(const Json &data);

    const QString &accessToken() const { return _accessToken; }
    bool hasToken() const { return !_accessToken.isEmpty(); }
    bool isTokenExpired() const;

    // --- Files ---------------------------------------------------------------------------

    // A multipart POST or PUT to "/api/server/" and `path`; T read from "entity"."data".
    template<typename T = void>
    QCoro::Task<T> sendListenableMultipartRequest(QString path, HttpRequestType type,
                                                  MultipartUpload upload)
    {
        Json data = co_await multipartData(std::move(path), type, std::move(upload));
        if constexpr (!std::is_void_v<T>)
            co_return readPayload<T>(data);
    }
    QCoro::Task<Json> multipartData(QString path, HttpRequestType type, MultipartUpload upload);

    // Calls `onPercent` with the percent of the upload registered under `listenerId`; throws
    // StateError when none is (isUploading). Disconnect the connection to unsubscribe.
    QMetaObject::Connection subscribeToUploadingProgress(const QString &listenerId,
                                                         std::function<void(int)> onPercent);
    // True from the start of an upload with that listener id until it has ended.
    bool isUploading(const QString &listenerId) const;
    // Cancels the uploads of these file paths; true when there was at least one.
    bool stopUploading(const QStringList &paths);

    // GET "/api/server/" + areaPath + "/" + id: the file's bytes, or none (cancelled, empty,
    // or an "OK" envelope in place of a file). An error envelope throws its exception; other
    // failures are the HTTP client's (http_errors.h).
    QCoro::Task<std::optional<QByteArray>> downloadFile(QString areaPath, QString id,
                                                        DownloadOptions options = {});
    // The same as a stream, with exactly the given headers (no token is added).
    QCoro::Task<std::unique_ptr<DownloadStream>>
    downloadFileAsStream(QString areaPath, QString id, HttpHeaders headers = {},
                         ProgressCallback onProgress = {});
    // The same as a stream with the options of downloadFile: the access token (one refresh
    // after an HTTP 401), extra headers, progress per chunk. A cancellation, while opening or
    // reading, throws RequestCancelledException.
    QCoro::Task<std::unique_ptr<DownloadStream>> openDownload(QString areaPath, QString id,
                                                              DownloadOptions options);
    // Streams the file of openDownload into `targetPath` through a temporary file beside it
    // (0600, in 0700 folders made when missing), renamed into place once every byte has arrived:
    // the target is whole or untouched, and the body is never held whole in memory. A file that
    // appeared at the target meanwhile stays and counts as this one. Throws what openDownload
    // throws, RequestCancelledException once cancelled, and DownloadException for an answer
    // without bytes, one over `maxBytes` or a file that cannot be written; a failure leaves no
    // file behind.
    QCoro::Task<> saveFile(QString areaPath, QString id, QString targetPath,
                           DownloadOptions options = {});
    // GET of an absolute https address, without token; `cancel` (may be null) gives it up, its
    // retries included (RequestCancelledException).
    QCoro::Task<std::optional<QByteArray>>
    downloadExternalFile(QUrl address, std::shared_ptr<CancelToken> cancel = {});

Q_SIGNALS:
    // An upload with that listener id has registered its progress stream: from now on
    // subscribeToUploadingProgress takes the id.
    void uploadingStarted(const QString &listenerId);

private:
    struct JsonAnswer
    {
        int status = 0;
        Json body;
    };

    // Requests
    QCoro::Task<> requireAuthorization();
    // After an HTTP 401 to a request sent with `rejected`: one refresh, unless the token has
    // changed since. Throws NotAuthorizedException when there is no token to refresh or the
    // refresh fails.
    QCoro::Task<> renewRejectedToken(QString rejected);
    QCoro::Task<Json> fetchAPIRequest(HttpRequestType type, QString address,
                                      std::optional<RequestBody> payload, HttpHeaders extraHeaders,
                                      bool authenticated);
    QCoro::Task<JsonAnswer> processRequest(HttpRequestType type, QString address,
                                           std::optional<RequestBody> payload, HttpHeaders headers);
    void checkResponseCode(int status);
    // The stream of a file answer; for any other answer (an envelope) an empty stream, or the
    // envelope's error.
    QCoro::Task<std::unique_ptr<DownloadStream>> fileStream(std::unique_ptr<HttpStream> stream,
                                                            ProgressCallback onProgress);
    // Throws TypeError for an answer that is no object, the envelope's error for one that is no
    // success.
    void checkBody(const Json &body);
    // Puts `extra` over `headers`: each replaces those of its name, compared without case.
    static void layOver(HttpHeaders &headers, const HttpHeaders &extra);
    void openUpdateDialog(qint64 code);
    QUrl address(const QString &path) const;
    HttpHeaders jsonHeaders() const;

    // Authorization
    void startAuthorization(AuthResultType successResult);
    void startRefresh();
    QCoro::Task<> processAuthorization(AuthResultType successResult);
    QCoro::Task<> processTokenRefresh();
    // What a token request leaves to its caller: nothing when it is `handled` (the client is
    // gone, or the waiters were settled: an answer without tokens, an update required), else
    // the tokens were taken (no failure) or the attempt failed.
    struct TokenAnswer
    {
        bool handled = false;
        std::exception_ptr failure;
    };
    // `attempt` names it in the log ("Authorization", "Token refresh").
    QCoro::Task<TokenAnswer> sendTokenRequest(HttpCall call, QString attempt);
    QCoro::Task<> afterFirstAuthorization(std::shared_ptr<AuthCompleter> completer);
    void onAuthResult(AuthResultType result);
    void renewCompleter();
    void settleWaiters();
    void startRefreshTimer(std::chrono::milliseconds delay);
    void logAuthFailure(const QString &text, const std::exception_ptr &failure);
    Timer &refreshTimer();
    Timer &authRetryTimer();

    std::shared_ptr<Logger> _logger;
    std::shared_ptr<AppContextHolder> _context;
    QUrl _gateway;
    QByteArray _gatewayPrefix;
    std::unique_ptr<HttpSender> _sender;
    std::shared_ptr<UpdateRequiredDialogs> _dialogs;
    bool _featureDialogOpen = false;
    bool _functionDialogOpen = false;

    // Uploads
    QHash<QString, QPointer<UploadProgressStream>> _uploadProgressStreams;
    QHash<QString, std::shared_ptr<CancelToken>> _uploadCancelHandles;

    // Authorization state
    AsyncLock _refreshLock;
    AsyncLock _authorizationLock;
    std::optional<QString> _userId;
    std::optional<QString> _serverId;
    QString _accessToken;
    QString _refreshToken;
    std::unique_ptr<Timer> _refreshTimer;
    std::unique_ptr<Timer> _authRetryTimer;
    qint64 _tokenTimeMs = 0;
    std::optional<qint64> _tokenLifetimeMs;
    std::shared_ptr<AuthCompleter> _authCompleter = std::make_shared<AuthCompleter>();
    AuthorizedCallback _onAuthorized;
    bool _authorizedOnce = false;
    bool _refreshRunning = false;
    bool _closed = false;

    // Coroutines check it after every wait: the client may be gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace vx
