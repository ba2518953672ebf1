#pragma once

// A download manager over the real HTTP client, signed in to a fresh test gateway on loopback
// as one account, in a temporary home with a downloads folder.
#include "event_pump.h"
#include "test_gateway.h"
#include "test_util.h"

#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "http/base/base_http_client.h"
#include "system/logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace vx::test {

class GatewayDownloadsTest : public ::testing::Test
{
protected:
    static inline const QString kUserId = QStringLiteral("user-1");
    static inline const QString kServerId = QStringLiteral("server-1");

    GatewayDownloadsTest()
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
        downloads = home.filePath(QStringLiteral("downloads"));
        QDir().mkpath(downloads);
    }
    ~GatewayDownloadsTest() override
    {
        manager.reset();
        // The transfers it cancelled end before their client goes.
        pumpFor(std::chrono::milliseconds(20));
        http.reset();
    }
    void SetUp() override { ASSERT_TRUE(authorized); }

    // A file of these bytes on the gateway, named `<id><storedSuffix>`, of type `storedType`.
    void store(const QString &id, QByteArray bytes)
    {
        gateway::GatewayModel::StoredFile file = stored(id);
        file.bytes = std::move(bytes);
        gateway.model().storeFile(std::move(file));
    }
    // A file of `size` bytes that the gateway makes as it sends them.
    void storeGenerated(const QString &id, qint64 size)
    {
        gateway::GatewayModel::StoredFile file = stored(id);
        file.generatedSize = size;
        gateway.model().storeFile(std::move(file));
    }

    QTemporaryDir home;
    gateway::TestGateway gateway;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<BaseHttpClient> http;
    std::shared_ptr<DownloadManager> manager;
    QString downloads;
    bool authorized = false;
    QString storedSuffix;
    QString storedType = QStringLiteral("MEDIA");

private:
    gateway::GatewayModel::StoredFile stored(const QString &id) const
    {
        gateway::GatewayModel::StoredFile file;
        file.id = id;
        file.name = id + storedSuffix;
        file.mediaType = storedType;
        return file;
    }
};

} // namespace vx::test
