// The search screens offscreen, fed by recorded loads: each tab of the global search with its
// rows (the text marked) or its grid, a tap on a row, the in-chat search with the current hit
// drawn selected and the keyboard's way through it; pictures in screens/, light and dark.
#include "qml_root.h"
#include "screen_helpers.h"
#include "search_samples.h"

#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "system/version.h"
#include "ui/connectors/global_search.h"
#include "ui/connectors/messages_search.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

// Shows the real QML search screens in a window, with connectors over a test store and answers
// given by the tests. The plugins are linked statically, so they are imported here by name;
// without that the QML imports would find no types. A global search goes from the store's text
// through the delay to a recorded request, which the test answers before it looks for items by
// object name. The in-chat screen gets a loader that answers at once and is worked by keyboard.
// Clicks, keys and grabs need the window to be exposed first.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_SearchPlugin)

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// Holds what a screen needs around it: the engine, the registered app context, the recorded loads
// and whichever connector the test opens. A test opens one connector and shows it in one window.
class SearchScreenTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The registry is one instance for the whole process, so what an earlier test registered
        // is cleared before this test's context goes in.
        registry.reset();
        fillThumbnailCache(dir, *context);
        registry.registerSingleton(context);
        // The user and contacts are in the store before a test creates its connector, so the first
        // rows can already be named.
        AppState state;
        state.user = ownUser();
        state.contactList = state.contactList.withAllContacts(sampleContacts());
        setState(state);
    }
    void TearDown() override
    {
        // The window goes first, because its items are bound to the connector; the connectors
        // follow, and the registry is emptied after them.
        window.reset();
        global.reset();
        inChat.reset();
        registry.reset();
        // The theme is shared by the process too; the next test must not start in the one a grab
        // may have left.
        Theme::instance()->start(0);
    }

    // Builds a window around one screen from its name and the connector's type name. The property
    // is typed and required, so a connector of another type, or none, makes the creation fail
    // instead of showing an empty screen.
    void show(const char *screen, QObject *connector, const char *type)
    {
        QQmlComponent component(&engine);
        // The screen is given root.connector, not plain connector: inside the screen's braces the
        // plain name would mean the screen's own property and bind it to itself.
        component.setData(QByteArray("import QtQuick\nimport Vantrelux.Connectors\n"
                                     "import Vantrelux.Elements\nimport Vantrelux.Search\n"
                                     "Window { id: root; width: 480; height: 640; visible: true\n"
                                     " color: Theme.scaffoldBackground\n"
                                     " required property ")
                              + type + " connector\n " + screen
                              + " { anchors.fill: parent; connector: root.connector }\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Search.qml")));
        // A required property has to be there at creation, so the connector is passed as an
        // initial property and not set afterwards.
        window.reset(createRoot<QQuickWindow>(
            component, { { QStringLiteral("connector"), QVariant::fromValue(connector) } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Navigation is recorded in one log, so a test can check the order of closing and opening as
    // well as the calls.
    void openGlobal()
    {
        global = std::make_unique<GlobalSearchConnector>(
            &store,
            GlobalSearchInputs {
                .selectContact =
                    [this](ContactState c, std::optional<MessageState> m) {
                        log << c.serverId + QLatin1Char('/') + (m ? m->id : QString());
                    },
                .loadMessages = loads.loader(),
                .loadMediaContent = {},
                .markContentExpired = {},
                .downloads = nullptr,
                .openMediaViewer =
                    [this](QVariantMap p) {
                        log << QStringLiteral("viewer ") + p.value("initialMediaId").toString();
                    },
                .toast = {},
                .focusListSearch = {},
                .onClose =
                    [this] {
                        log << QStringLiteral("close");
                    } },
            nullptr, 1);
        show("GlobalSearch", global.get(), "GlobalSearchConnector");
    }
    // The chats list stored the text; the search's delay passes; the newest request is answered.
    void searchFor(const QString &text, QList<MessageState> found)
    {
        // A text the store already holds is not dispatched again; the request is still answered.
        if (text != store.state().common.globalSearchString)
            store.dispatch(SetGlobalSearchString({ .text = text }));
        answerNext(std::move(found));
    }
    // Used alone after a tab is clicked: the text stays, but the new tab makes a request of its
    // own.
    void answerNext(QList<MessageState> found)
    {
        // Moves the test's clock past the delay, so the waiting request goes out without real time
        // passing.
        clock.advance(GlobalSearchState::kLoadDelay);
        ASSERT_FALSE(loads.calls.isEmpty());
        // The last request is the one for the present text and tab; older ones stay unanswered in
        // the list.
        loads.calls.last().reply(std::move(found));
        settleWorkers();
        // The rows are in the model by now; this short real wait lets the view create and lay out
        // their items.
        QTest::qWait(30);
    }
    // Null when there is no such item, which the tests use to check that something is not shown.
    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        clickMiddle(window.get(), target);
    }
    void grabBoth(const QString &name) { grabLightAndDark(window.get(), name); }

    ServiceRegistry &registry = ServiceRegistry::instance();
    QTemporaryDir dir;
    std::shared_ptr<AppContextHolder> context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), QStringLiteral("device"));
    // Declared before the window and so destroyed after it: an engine must outlive the objects it
    // created.
    QQmlEngine engine;
    RecordedLoads loads;
    QStringList log;
    std::unique_ptr<GlobalSearchConnector> global;
    std::unique_ptr<MessagesSearchConnector> inChat;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(SearchScreenTest, EachTabOfTheGlobalSearchWithItsResults)
{
    openGlobal();
    EXPECT_TRUE(item(QStringLiteral("noResults"))) << "an empty text finds nothing";

    // The rows differ in what they have to draw: m1 holds the text twice, once in capitals; m2 is
    // long with a second hit near its end; m3 is the user's own in Bob's chat; m4 belongs to a
    // chat that is no contact.
    searchFor(QStringLiteral("meet"),
              { sampleMessage("m1", "ann", QStringLiteral("Shall we meet at the station? MEET me"),
                              MessageType::TEXT, Json::object(), std::nullopt, 40),
                sampleMessage("m2", "team",
                              QStringLiteral("Meeting moved to Friday, the room is booked and "
                                             "everyone gets the notes before we meet again"),
                              MessageType::TEXT, Json::object(), QStringLiteral("bob"), 31),
                sampleMessage("m3", "bob", QStringLiteral("see you at the meetup"),
                              MessageType::TEXT, Json::object(), kOwnId, 22),
                sampleMessage("m4", "gone", QStringLiteral("meet the new team"), MessageType::TEXT,
                              Json::object(), std::nullopt, 10) });
    EXPECT_FALSE(item(QStringLiteral("noResults")));
    ASSERT_TRUE(item(QStringLiteral("result_m1")));
    grabBoth(QStringLiteral("global_search_messages"));

    click(QStringLiteral("searchTab1"));
    answerNext({ sampleMessage("g1", "ann", QStringLiteral("meet here"), MessageType::MEDIA,
                               mediaEntries({ { "p0", "p.png" } }), std::nullopt, 12) });
    ASSERT_TRUE(item(QStringLiteral("result_g1")));
    grabBoth(QStringLiteral("global_search_media"));

    click(QStringLiteral("searchTab2"));
    // A file row's key is the message id and the file's place in it. Of f1's two files "Meeting
    // notes.pdf" matches "meet" and gives f1/0, while "photo.png" does not, so there is no f1/1.
    answerNext({ sampleMessage("f1", "bob", QString(), MessageType::FILE,
                               fileEntries({ { "a", "Meeting notes.pdf" }, { "b", "photo.png" } }),
                               std::nullopt, 15),
                 sampleMessage("f2", "team", QStringLiteral("agenda"), MessageType::FILE,
                               fileEntries({ { "c", "meetup-plan.docx" } }), kOwnId, 5) });
    ASSERT_TRUE(item(QStringLiteral("result_f1/0")));
    EXPECT_FALSE(item(QStringLiteral("result_f1/1")));
    grabBoth(QStringLiteral("global_search_files"));

    click(QStringLiteral("searchTab3"));
    answerNext(
        { sampleMessage("l1", "ann", QStringLiteral("meet notes on https://example.org/meet"),
                        MessageType::TEXT, Json::object(), std::nullopt, 8) });
    ASSERT_TRUE(item(QStringLiteral("result_l1")));
    grabBoth(QStringLiteral("global_search_links"));

    click(QStringLiteral("result_l1"));
    // The global search closes before it opens the chat; the in-chat search hands over the message
    // first and closes after.
    EXPECT_EQ(log, (QStringList { "close", "ann/l1" }));

    // Without a text the media tab is the grid of every picture and video.
    log.clear();
    // Dispatched directly, since the answer must wait until the media tab is open.
    store.dispatch(SetGlobalSearchString({ .text = QString() }));
    click(QStringLiteral("searchTab1"));
    Json video = mediaEntries({ { "p3", "clip.mp4" } }, true);
    // The helper writes no duration, so it is added to the entry by hand; the grid is then
    // expected to show a duration on a tile.
    video["mediaFiles"][0]["duration"] = 83'000'000;
    // Five tiles in the order p0, p1, p3, p2, missing: the video's p3 closes the first row, and
    // the other two go to the second.
    answerNext({ sampleMessage("g1", "ann", QString(), MessageType::MEDIA,
                               mediaEntries({ { "p0", "a.png" }, { "p1", "b.png" } })),
                 sampleMessage("g2", "bob", QString(), MessageType::MEDIA, video),
                 sampleMessage("g3", "team", QString(), MessageType::MEDIA,
                               mediaEntries({ { "p2", "c.png" }, { "missing", "d.png" } })) });
    ASSERT_TRUE(item(QStringLiteral("mediaTile_p0")));
    EXPECT_TRUE(item(QStringLiteral("tileDuration")));
    grabBoth(QStringLiteral("global_search_media_grid"));
    // Three columns 2 apart, edge to edge, whatever the width.
    for (int width : { 416, 417, 418, 480 }) {
        window->setWidth(width);
        // Lets the grid lay itself out again before its tiles are measured.
        QTest::qWait(20);
        // Measured in scene coordinates, so the tiles can be compared with each other and with the
        // window. Just the left, right and top edges are read, so a height of 1 will do.
        const QRectF first
            = item(QStringLiteral("mediaTile_p0"))
                  ->mapRectToScene(QRectF(0, 0, item(QStringLiteral("mediaTile_p0"))->width(), 1));
        const QRectF second
            = item(QStringLiteral("mediaTile_p1"))
                  ->mapRectToScene(QRectF(0, 0, item(QStringLiteral("mediaTile_p1"))->width(), 1));
        const QRectF third
            = item(QStringLiteral("mediaTile_p3"))
                  ->mapRectToScene(QRectF(0, 0, item(QStringLiteral("mediaTile_p3"))->width(), 1));
        EXPECT_EQ(first.left(), 0) << width;
        EXPECT_EQ(second.left(), first.right() + 2) << width;
        EXPECT_EQ(third.left(), second.right() + 2) << width;
        EXPECT_EQ(third.top(), first.top()) << width;
        EXPECT_LE(width - third.right(), 2) << width;
    }
    window->setWidth(480);
    click(QStringLiteral("mediaTile_p1"));
    // A tile opens the viewer at its own picture, the second of g1, and leaves the search open: no
    // "close" in the log.
    EXPECT_EQ(log, QStringList { "viewer p1" });
}

TEST_F(SearchScreenTest, TheInChatSearchWithAHitSelected)
{
    // Answers within the call, newest first like the database, so there is no request to answer
    // later. Three of the five texts contain "station".
    MessagesSearchState::Loader loader = [](QString, MessagesCallback reply) {
        reply({ sampleMessage("m5", "team", QStringLiteral("The STATION is closed today"),
                              MessageType::TEXT, Json::object(), QStringLiteral("bob"), 50),
                sampleMessage("m4", "team", QStringLiteral("bob joined"), MessageType::SERVICE,
                              Json::object(), QString(), 40),
                sampleMessage("m3", "team", QStringLiteral("I am at the station"),
                              MessageType::TEXT, Json::object(), kOwnId, 30),
                sampleMessage("m2", "team", QStringLiteral("Which station?"), MessageType::TEXT,
                              Json::object(), QStringLiteral("ann"), 20),
                sampleMessage("m1", "team", QStringLiteral("hello"), MessageType::TEXT,
                              Json::object(), QStringLiteral("ann"), 10) });
    };
    QStringList picked;
    inChat = std::make_unique<MessagesSearchConnector>(
        &store,
        MessagesSearchParams { .chatId = QStringLiteral("team"),
                               .onMessageSelected =
                                   [&picked](MessageState m) {
                                       picked << m.id;
                                   } },
        nullptr, 1, loader);
    show("MessagesSearch", inChat.get(), "MessagesSearchConnector");
    settleWorkers();
    QQuickItem *field = item(QStringLiteral("messagesSearchField"));
    ASSERT_TRUE(field);
    // Key events go to the item with focus, so typing before the field has it would be lost.
    EXPECT_TRUE(QTest::qWaitFor([field] { return field->hasActiveFocus(); }))
        << "the field takes the keyboard";
    EXPECT_TRUE(item(QStringLiteral("noResults")));
    // Typed key by key, so the text changes seven times; the rows read afterwards must be those of
    // the whole word. The capital S still finds "station" and "STATION".
    for (char c : std::string_view("Station"))
        QTest::keyClick(window.get(), c);
    settleWorkers();
    QTest::qWait(30);
    EXPECT_EQ(column(inChat->search()->resultsObject(), "rowKey"),
              (QStringList { "m2", "m3", "m5" }));
    // By keyboard: down into the rows, down once more, Enter picks.
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::qWait(30);
    // Looked for before the grab, so the picture is sure to show a selected row.
    ASSERT_TRUE(item(QStringLiteral("currentResult")));
    grabBoth(QStringLiteral("messages_search"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(picked, QStringList { "m3" });

    // The cross empties a field that holds text.
    click(QStringLiteral("appbarAction"));
    EXPECT_EQ(field->property("text").toString(), QString());
    // Read without settling the workers: emptying the field must clear the rows at once, not after
    // another search.
    EXPECT_EQ(inChat->search()->count(), 0);
}

} // namespace
} // namespace vx::test
