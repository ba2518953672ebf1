// The dial screen, a call in progress and the call history on screen, light and dark.
#include "fake_clock.h"
#include "fake_sip_connector.h"
#include "qml_root.h"
#include "scripted_peer.h"
#include "system/logger_factory.h"
#include "ui/elements/theme.h"
#include "ui/telephony/call_history_model.h"
#include "ui/telephony/sip_dial_pad_state.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_TelephonyPlugin)

namespace vx {
namespace {

using namespace std::chrono_literals;
using sip::test::FakeMedia;
using sip::test::ScriptedPeer;

AppState withUser()
{
    AppState state = AppState::initialState();
    state.user.serverId = QStringLiteral("alice");
    return state;
}

class TelephonyScreenTest : public ::testing::Test
{
protected:
    TelephonyScreenTest()
        : logs(std::make_shared<LoggerFactory>(dir.path()))
        , store(logs->getLogger(Module::STATE), withUser())
        , connector(&store)
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        SipDialEnvironment environment;
        environment.transport = [this](const QUrl &) {
            auto peer = std::make_unique<ScriptedPeer>();
            this->peer = peer.get();
            return peer;
        };
        environment.media = [this](const std::optional<IceServers> &) {
            return std::make_unique<FakeMedia>(media);
        };
        environment.sipAddress = QUrl(QStringLiteral("wss://sip.example"));
        environment.toast = [this](QString text) {
            toasts.append(text);
        };
        SipDialEnvironment::set(environment);
    }
    ~TelephonyScreenTest() override
    {
        window.reset();
        SipDialEnvironment::set(std::nullopt);
        Theme::instance()->start(0);
    }

    void show(const char *type, QObject *screenConnector)
    {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick\nimport Vantrelux.Connectors\n"
                                     "import Vantrelux.Telephony\n"
                                     "Window {\n id: root; width: 560; height: 720; visible: true\n"
                                     " required property var screenConnector\n ")
                              + type
                              + " { objectName: \"screen\"; anchors.fill: parent;"
                                " connector: root.screenConnector }\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Telephony.qml")));
        window.reset(test::createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("screenConnector"), QVariant::fromValue(screenConnector) } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name && from->isVisible())
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    void click(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        QTest::mouseClick(
            window.get(), button, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void grab(const QString &name) const
    {
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(path);
        EXPECT_TRUE(window->grabWindow().save(path + QLatin1Char('/') + name));
    }
    void bothThemes(const QString &name)
    {
        grab(name + QStringLiteral("_light.png"));
        Theme::instance()->setThemeIndex(1);
        QTest::qWait(50);
        grab(name + QStringLiteral("_dark.png"));
        Theme::instance()->setThemeIndex(0);
        QTest::qWait(20);
    }
    SipDialPadState *dial() const
    {
        return window->findChild<SipDialPadState *>(QStringLiteral("sipDialPadState"));
    }

    vx::test::FakeClock clock;
    QTemporaryDir dir;
    std::shared_ptr<LoggerFactory> logs;
    AppStore store;
    test::FakeSipConnector connector;
    QQmlEngine engine;
    ScriptedPeer *peer = nullptr;
    std::shared_ptr<FakeMedia::Record> media = std::make_shared<FakeMedia::Record>();
    QStringList toasts;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(TelephonyScreenTest, DialsByKeysAndMouseAndShowsTheCall)
{
    show("MainScreen", &connector);
    ASSERT_TRUE(dial());
    dial()->setRegion(QStringLiteral("US"));
    EXPECT_FALSE(item(QStringLiteral("sipDialContent")));
    connector.loadSuccess(QStringLiteral("password"), 12.5);
    peer->reply(*peer->last("REGISTER"), 200, "OK");
    QTest::qWait(20);
    ASSERT_TRUE(item(QStringLiteral("sipDialContent")));
    // Keys by the keyboard and by the pad.
    window->requestActivate();
    item(QStringLiteral("screen"))->forceActiveFocus();
    for (const char key : QByteArray("650253"))
        QTest::keyClick(window.get(), key);
    for (const char *key : { "dialButton_0", "dialButton_0", "dialButton_0", "dialButton_0" })
        click(QString::fromLatin1(key));
    EXPECT_EQ(item(QStringLiteral("sipNumberField"))->property("text").toString(),
              QStringLiteral("(650) 253-0000"));
    bothThemes(QStringLiteral("telephony_dial"));

    click(QStringLiteral("sipCallButton"));
    ASSERT_EQ(connector.startedFor, QStringList { QStringLiteral("1") });
    connector.start.onSuccess(10);
    QTest::qWait(20);
    const auto invite = *peer->last("INVITE");
    peer->reply(invite, 180, "Ringing");
    QTest::qWait(20);
    ASSERT_TRUE(item(QStringLiteral("sipCallScreen")));
    EXPECT_EQ(item(QStringLiteral("sipCallStatus"))->property("text").toString(),
              QStringLiteral("Connecting..."));
    peer->reply(invite, 200, "OK", { { "Contact", "<sip:callee@peer.invalid>" } }, "v=0\r\n");
    QTest::qWait(20);
    clock.advance(65s);
    QTest::qWait(20);
    EXPECT_EQ(item(QStringLiteral("sipCallStatus"))->property("text").toString(),
              QStringLiteral("01:05"));
    EXPECT_EQ(item(QStringLiteral("sipCallNumber"))->property("text").toString(),
              QStringLiteral("16502530000"));
    bothThemes(QStringLiteral("telephony_call"));

    // The key pad, a key, then back and hang up.
    click(QStringLiteral("dialButton_dial_pad_32"));
    QTest::qWait(20);
    ASSERT_TRUE(item(QStringLiteral("sipCallKeys")));
    click(QStringLiteral("dialButton_5"));
    EXPECT_EQ(media->keys, QStringLiteral("5"));
    grab(QStringLiteral("telephony_call_keys_light.png"));
    click(QStringLiteral("dialButton_arrow_down_simple_32"));
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("sipUpperButtons")));
    click(QStringLiteral("dialButton_call_end_32"));
    QTest::qWait(20);
    EXPECT_EQ(peer->count("BYE"), 1);
    clock.advance(2s);
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("sipDialContent")));
    EXPECT_EQ(connector.ended.size(), 1);
}

TEST_F(TelephonyScreenTest, ShowsTheWelcomeWithoutAccount)
{
    show("MainScreen", &connector);
    connector.loadSuccess(std::nullopt, 0);
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("sipWelcome")));
    EXPECT_FALSE(item(QStringLiteral("sipBalance")));
    bothThemes(QStringLiteral("telephony_welcome"));
}

TEST_F(TelephonyScreenTest, ListsExpandsAndRemovesHistoryRows)
{
    QString called;
    CallHistoryConnector history(&store, nullptr, 0,
                                 [&](QString number, QString) { called = number; });
    show("CallHistory", &history);
    auto *state = window->findChild<CallHistoryState *>(QStringLiteral("callHistoryState"));
    ASSERT_TRUE(state);
    CallHistoryModel *model = &state->rows();
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("callHistoryEmpty")));
    std::vector<SipCallDO> rows;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    auto add = [&](const char *id, const char *number, std::optional<QString> name,
                   std::chrono::milliseconds duration, std::optional<double> cost) {
        SipCallDO call;
        call.id = QString::fromLatin1(id);
        call.number = QString::fromLatin1(number);
        call.name = std::move(name);
        call.duration = duration;
        call.date = date;
        call.cost = cost;
        rows.push_back(call);
    };
    add("a", "+16502530000", QStringLiteral("Ann"), 65s, 1.0);
    add("b", "+4930123456", std::nullopt, 900ms, 0.0);
    add("c", "+447400123456", QStringLiteral("London"), 125s, 0.25);
    model->setRows(rows);
    QTest::qWait(20);
    EXPECT_FALSE(item(QStringLiteral("callHistoryEmpty")));
    click(QStringLiteral("callInfoTitle"));
    QTest::qWait(200);
    EXPECT_EQ(model->expanded(), 0);
    ASSERT_TRUE(item(QStringLiteral("callInfoPhone")));
    EXPECT_EQ(item(QStringLiteral("callInfoPrice"))->property("alias").toString(),
              QStringLiteral("$1.0"));
    bothThemes(QStringLiteral("telephony_history"));
    model->call(0);
    EXPECT_EQ(called, QStringLiteral("+16502530000"));
    // The trash asks first; confirming empties the list.
    click(QStringLiteral("appbarAction"));
    QTest::qWait(20);
    ASSERT_TRUE(item(QStringLiteral("callHistoryQuestion")));
    click(QStringLiteral("callHistoryConfirm"));
    QTest::qWait(20);
    EXPECT_EQ(model->count(), 0);
    EXPECT_TRUE(item(QStringLiteral("callHistoryEmpty")));
}

} // namespace
} // namespace vx
