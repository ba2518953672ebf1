#pragma once

#include "http_fixture.h"

#include "http/base/api_call.h"
#include "model/dto/file_data.h"

#include <QHash>
#include <QVariant>

#include <memory>
#include <optional>

namespace vx::test {

// What the callbacks of API calls were given, in order: "success", "failure:<exception class>",
// or the name given to a case callback ("notFound", "forbidden", ...).
class Calls
{
public:
    QStringList log;

    void clear() { log.clear(); }
    int count(const QString &entry) const { return int(log.count(entry)); }

    // A failure callback; it also checks that a stack came with the exception.
    FailureCallback failure()
    {
        return [this](std::exception_ptr error, const QStringList &stack) {
            log << QStringLiteral("failure:") + typeOf(error);
            errors.append(error);
            EXPECT_FALSE(stack.isEmpty());
        };
    }
    // A per-case callback that logs `name`.
    CaseCallback event(QString name)
    {
        return [this, name] {
            log << name;
        };
    }
    // A success callback without a value.
    SuccessCallback<void> done()
    {
        return [this] {
            log << QStringLiteral("success");
        };
    }
    // A success callback that keeps its value in `*into`.
    template<typename T> SuccessCallback<T> value(std::optional<T> *into)
    {
        return [this, into](T value) {
            log << QStringLiteral("success");
            into->emplace(std::move(value));
        };
    }

    QList<std::exception_ptr> errors;
};

// Settings items the context holder reads (getSetting).
class FakeSettings : public ContextStateSource
{
public:
    QHash<QString, QVariant> values;

    std::optional<double> navPanelWidth() const override { return std::nullopt; }
    std::optional<QString> channelsWebViewUrl() const override { return std::nullopt; }
    std::optional<QVariant> settingValue(const QString &key) const override
    {
        auto it = values.constFind(key);
        return it == values.constEnd() ? std::nullopt : std::optional<QVariant>(*it);
    }
};

// What the API fixture's client reports to. A base of its own, constructed before the client's
// fixture, so that it outlives the client: requests still in flight report their failure while
// the client is destroyed.
struct ApiRecorders
{
    Calls calls;
    FakeSettings settings;
};

// An authorized client registered as the program's BaseHttpClient, so that the API classes
// reach the test gateway, with the fixture's context holder (version 3.2.1, settings in
// `settings`) registered too; more accounts sign in with `signIn` and act with `actAs`.
class ApiTest : protected ApiRecorders, public HttpTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the account to the gateway and gives a client authorized as it.
    std::unique_ptr<BaseHttpClient> signIn(const QString &serverId, const QString &userId);
    // The API classes use this client from now on (nullptr: the fixture's own).
    void actAs(BaseHttpClient *other);
    // The server messages of that type in an account's queue.
    QList<Json> queued(const QString &serverId, const char *type);
    // A file of these bytes under the test's home, described for an upload.
    FileData localFile(const QString &name, MediaType type, const QByteArray &bytes);
};

} // namespace vx::test
