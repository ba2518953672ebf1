/*
 * Gives viewer tests a connector with its dependencies filled in and records what the viewer asks
 * of its surroundings. viewer() passes a newly built dependencies() to each connector, and the
 * callbacks in it append to the fixture's own members, so a test acts on the connector and then
 * reads those members or the window's flags. The callbacks capture this, so a connector must not
 * outlive its fixture.
 */
#pragma once

// The media viewer against the test gateway on loopback: a cache and a downloads folder in a
// temporary home, the real HTTP client and download manager, a window that only records.
#include "download_fixture.h"
#include "test_files.h"

#include "services/main_window.h"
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

// Encodes a solid 64 by 48 picture in memory, so tests need no image files. A lossy format such as
// JPG may shift the colour a little, which matters when pixels are compared.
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
        // Counted even when the window is already maximized, so a repeated call shows up though
        // the flag stays the same.
        ++maximizeCalls;
    }
    void restore() override
    {
        maximized = false;
        ++restoreCalls;
    }
    bool isFullScreen() const override { return fullScreen; }
    // Leaves maximized alone: the two flags are independent.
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
        // Kept in call order with duplicates, so a key written twice gives two entries.
        changes.push_back({ key, value });
    }
    std::vector<std::pair<QString, nlohmann::ordered_json>> changes;
};

class ViewerFixture : public GatewayDownloadsTest
{
protected:
    ViewerFixture()
    {
        cache = home.filePath(QStringLiteral("cache"));
        // The directory exists before a connector is given its path.
        QDir().mkpath(cache);
    }

    int fetches(const QString &id) const
    {
        // Counts the GET requests the gateway has seen for this id; 0 means nothing was fetched.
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
            // Reports success without starting a browser.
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
        // Without a name, the id "a" becomes "a.png".
        return { .id = id,
                 .name = name.isEmpty() ? id + QStringLiteral(".png") : name,
                 .mediaType = MediaType::IMAGE };
    }
    static MediaFile video(const QString &id)
    {
        return { .id = id, .name = id + QStringLiteral(".mp4"), .mediaType = MediaType::VIDEO };
    }

    std::shared_ptr<FakeMainWindow> window = std::make_shared<FakeMainWindow>();
    std::shared_ptr<RecordingSettings> settings = std::make_shared<RecordingSettings>();
    QString cache;
    std::vector<FileData> shared;
    QList<QUrl> opened;
    QStringList toasts;
    int composerFocused = 0;
};

} // namespace vx::test
