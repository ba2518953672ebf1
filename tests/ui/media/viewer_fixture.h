#pragma once

// The media viewer against the test gateway on loopback: a cache and a downloads folder in a
// temporary home, the real HTTP client and download manager, a window that only records.
#include "test_gateway.h"
#include "test_util.h"

#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "http/base/base_http_client.h"
#include "services/main_window.h"
#include "system/logger.h"
#include "ui/connectors/media_viewer_connectors.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace vx::test {

using namespace std::chrono_literals;

inline bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 20s)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (elapsed.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray pictureBytes(QColor color, const char *format = "PNG")
{
    QImage picture(QSize(64, 48), QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A window that keeps its state in two flags.
class FakeMainWindow : public MainWindow
{
public:
    bool isMaximized() const override { return maximized; }
    void maximize() override
    {
        maximized = true;
        ++maximizeCalls;
    }
    void restore() override
    {
        maximized = false;
        ++restoreCalls;
    }
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override { fullScreen = on; }

    bool maximized = false;
    bool fullScreen = false;
    int maximizeCalls = 0;
    int restoreCalls = 0;
};

class RecordingSettings : public SettingsUpdater
{
public:
    void updateSetting(const QString &key, const nlohmann::ordered_json &value) override
    {
        changes.push_back({ key, value });
    }
    std::vector<std::pair<QString, nlohmann::ordered_json>> changes;
};

class ViewerFixture : public ::testing::Test
{
protected:
    static inline const QString kUserId = QStringLiteral("user-1");
    static inline const QString kServerId = QStringLiteral("server-1");

    ViewerFixture()
    {
        gateway.listen();
        gateway.model().addAccount(kUserId, kServerId);
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device-1"));
        http = std::make_shared<BaseHttpClient>(
            std::make_shared<Logger>(Module::HTTP, home.filePath(QStringLiteral("http.log")), 0),
            context, gateway.url());
        http->auth({}, kServerId, kUserId);
        authorized = await(http->authorization()) == AuthResultType::AUTH;
        manager = std::make_shared<DownloadManager>(
            http,
            std::make_shared<Logger>(Module::COMMON, home.filePath(QStringLiteral("common.log")),
                                     0));
        cache = home.filePath(QStringLiteral("cache"));
        downloads = home.filePath(QStringLiteral("downloads"));
        QDir().mkpath(cache);
        QDir().mkpath(downloads);
    }
    ~ViewerFixture() override
    {
        manager.reset();
        QElapsedTimer elapsed;
        elapsed.start();
        pumpUntil([&] { return elapsed.elapsed() > 20; }, 1s);
        http.reset();
    }
    void SetUp() override { ASSERT_TRUE(authorized); }

    void store(const QString &id, QByteArray bytes)
    {
        gateway::GatewayModel::StoredFile file;
        file.id = id;
        file.name = id;
        file.mediaType = QStringLiteral("MEDIA");
        file.bytes = std::move(bytes);
        gateway.model().storeFile(std::move(file));
    }
    void storeGenerated(const QString &id, qint64 size)
    {
        gateway::GatewayModel::StoredFile file;
        file.id = id;
        file.name = id;
        file.mediaType = QStringLiteral("MEDIA");
        file.generatedSize = size;
        gateway.model().storeFile(std::move(file));
    }
    int fetches(const QString &id) const
    {
        return int(gateway.requests("GET", QStringLiteral("/api/server/file/") + id).size());
    }

    MediaViewerConnector::Dependencies dependencies()
    {
        MediaViewerConnector::Dependencies deps;
        deps.downloads = manager;
        deps.window = window;
        deps.settings = settings;
        deps.cacheDirectory = cache;
        deps.downloadsDirectory = downloads;
        deps.share = [this](FileData file) {
            shared.push_back(file);
        };
        deps.openUrl = [this](QUrl url) {
            opened << url;
            return true;
        };
        deps.focusComposer = [this] {
            ++composerFocused;
        };
        deps.toast = [this](QString text) {
            toasts << text;
        };
        return deps;
    }
    std::unique_ptr<MediaViewerConnector>
    viewer(MediaViewerParams params, Navigator *navigator = nullptr, quint64 routeId = 0)
    {
        return std::make_unique<MediaViewerConnector>(nullptr, std::move(params), navigator,
                                                      routeId, dependencies());
    }
    static MediaFile image(const QString &id, const QString &name = {})
    {
        return { .id = id,
                 .name = name.isEmpty() ? id + QStringLiteral(".png") : name,
                 .mediaType = MediaType::IMAGE };
    }
    static MediaFile video(const QString &id)
    {
        return { .id = id, .name = id + QStringLiteral(".mp4"), .mediaType = MediaType::VIDEO };
    }

    QTemporaryDir home;
    gateway::TestGateway gateway;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<BaseHttpClient> http;
    std::shared_ptr<DownloadManager> manager;
    std::shared_ptr<FakeMainWindow> window = std::make_shared<FakeMainWindow>();
    std::shared_ptr<RecordingSettings> settings = std::make_shared<RecordingSettings>();
    QString cache;
    QString downloads;
    bool authorized = false;
    std::vector<FileData> shared;
    QList<QUrl> opened;
    QStringList toasts;
    int composerFocused = 0;
};

} // namespace vx::test
