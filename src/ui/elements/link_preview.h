#pragma once

#include "http/base/http_sender.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// What a page says of itself: its title, description and picture address.
struct PageSummary
{
    QString title;
    QString description;
    QUrl image;

    bool operator==(const PageSummary &other) const = default;
};

// The page's Open Graph values, else its <title> and description; a relative picture address is
// taken from `base`, and only http and https pictures are kept.
PageSummary readPageSummary(const QByteArray &html, const QUrl &base);

struct LinkPreviewData
{
    QString title;
    QString description;
    // The picture's bytes; empty without one.
    QByteArray image;

    bool operator==(const LinkPreviewData &other) const = default;
};

// Fetches the pages behind links for their preview cards, under the HTTP client's rules: its
// time-outs, only http and https (also for each redirect), at most 3 redirects and at most 1 MiB
// read of each body. A page read is kept for 7 days (by the clock in use); a page that fails
// gives none, without a message.
class LinkPreviewService : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kCacheMs = 604800LL * 1000;
    static constexpr qsizetype kMaxBytes = 1024 * 1024;
    static constexpr int kMaxRedirects = 3;

    explicit LinkPreviewService(HttpTimeouts timeouts = {}, QObject *parent = nullptr);
    ~LinkPreviewService() override;

    // The one the cards use.
    static LinkPreviewService &instance();

    QCoro::Task<std::optional<LinkPreviewData>> preview(QUrl url);
    // The body of `url` cut at 1 MiB; none on any failure.
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url);
    // Pages fetched over the network so far (cache hits aside).
    int fetches() const { return _fetches; }

private:
    struct Entry
    {
        qint64 expiresMs = 0;
        LinkPreviewData data;
    };
    HttpSender _sender;
    QHash<QUrl, Entry> _cache;
    int _fetches = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// One preview card's data for QML: fetched when the address is set.
class LinkPreview : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The description, else the address.
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QByteArray image READ image NOTIFY changed)
public:
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit LinkPreview(QObject *parent = nullptr);

    QString url() const { return _url; }
    void setUrl(const QString &url);
    Status status() const { return _status; }
    QString title() const { return _data.title; }
    QString description() const;
    QByteArray image() const { return _data.image; }
    // Opens the address (web and e-mail addresses only).
    Q_INVOKABLE bool open() const;

Q_SIGNALS:
    void urlChanged();
    void changed();

private:
    QCoro::Task<> load(QString url, quint64 generation);

    QString _url;
    Status _status = Status::Loading;
    LinkPreviewData _data;
    quint64 _generation = 0;
};

} // namespace vx
