// Target: a settings search, from the filter reaching the store (the search field's debounce
// firing) to the first frame that shows the results, takes at most 1.5x the time of building the
// unfiltered list of a settings page to its first frame, by the medians of the same run. Qt Quick's
// software renderer, offscreen.

#include "actions/startup/startup_values.h"
#include "median_reporter.h"
#include "redux/reducers/settings_reducers.h"
#include "redux/store.h"
#include "run_task.h"
#include "system/logger_factory.h"
#include "ui/connectors/settings_connectors.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

// Fills a store with the setting items once, then takes two series of samples in one offscreen
// window, with untilNextFrame timing both alike. The first series creates a whole settings page
// per sample and deletes it afterwards. The second keeps a single page alive and only dispatches a
// new search filter per sample. The store must hold its items before the first page is made, and
// the selected key before the searched page is. The two medians decide the exit code.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_SettingsPlugin)

namespace vx {
namespace {

// Stands in for a real updater, so a change sent by a list goes nowhere and the items stay the
// same for every sample.
class NoUpdates : public SettingsUpdater
{
public:
    void updateSetting(const QString &, const nlohmann::ordered_json &) override { }
};

// Milliseconds from `start` until the window has drawn a frame after it.
double untilNextFrame(QQuickWindow &window, const std::function<void()> &start)
{
    QEventLoop loop;
    QElapsedTimer timer;
    double elapsed = 0;
    // The lambda writes to locals of this call, so the connection has to end with it. With the
    // loop as context it runs in the loop's thread, whichever thread emits the signal.
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        elapsed = double(timer.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    timer.start();
    // Runs with the timer already going, so creating items or dispatching inside `start` counts in
    // full, not just the drawing.
    start();
    // Asks for a frame in any case, so the wait does not rest on `start` having changed the scene.
    window.requestUpdate();
    loop.exec();
    QObject::disconnect(connection);
    return elapsed;
}

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    using namespace vx;
    // Set ahead of the application object, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const auto loggers = LoggerFactory::create(dir.path());
    AppStore store(loggers->getLogger(Module::STATE));
    store.dispatch(SetUserSettingsReducer(
        { .data = bench::run(loadSettingsItems(Json::object(), "en", std::nullopt)) }));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(420, 700);
    window.show();
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/Vantrelux/Settings/SettingsList.qml")));
    const auto updater = std::make_shared<NoUpdates>();
    const auto makeList = [&](const QString &key) {
        auto *list = new SettingsListConnector(&store, updater, nullptr, { .key = key });
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            { { QStringLiteral("list"), QVariant::fromValue<QObject *>(list) } }));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        // The item owns its connector from here on, so deleting the item in the build loop frees
        // both.
        list->setParent(item);
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        return item;
    };

    // Divides evenly by the 3 keys and the 4 filters: each page is built 20 times, each filter set
    // 15 times.
    constexpr int kRounds = 60;
    const QStringList keys { QStringLiteral("appearance"), QStringLiteral("privacy"),
                             QStringLiteral("notifications") };
    std::vector<double> build;
    for (int i = 0; i < kRounds; ++i) {
        QQuickItem *item = nullptr;
        build.push_back(untilNextFrame(window, [&] { item = makeList(keys[i % keys.size()]); }));
        // Deleted after the sample is taken, so tearing down is not timed and the next page starts
        // in an empty window.
        delete item;
    }
    // The search runs on the page that shows the store's selected key, as the right panel does.
    store.dispatch(SetSettingsViewReducer({ .selectedKey = QStringLiteral("appearance") }));
    auto *searched = new SettingsListConnector(&store, updater, nullptr, {});
    auto *page = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        { { QStringLiteral("list"), QVariant::fromValue<QObject *>(searched) } }));
    searched->setParent(page);
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    // Neighbours differ, also from the last back to the first, so no round dispatches the filter
    // already set.
    const QStringList filters { QStringLiteral("emoji"), QStringLiteral("theme"), QString(),
                                QStringLiteral("colour") };
    std::vector<double> search;
    for (int i = 0; i < kRounds; ++i) {
        search.push_back(untilNextFrame(window, [&] {
            store.dispatch(SetSettingsViewReducer({ .searchFilter = filters[i % filters.size()] }));
        }));
    }
    const double buildMedian = bench::median(build);
    const double searchMedian = bench::median(search);
    std::printf("unfiltered page to first frame: median %.3f ms\n", buildMedian);
    std::printf("search to first frame of results: median %.3f ms\n", searchMedian);
    std::printf("ratio %.2fx (goal <= 1.5x)\n", searchMedian / buildMedian);
    // With a build median of 20 ms the limit is 30 ms: a search median of 29 gives 0, one of 31
    // gives 1.
    return searchMedian <= 1.5 * buildMedian ? 0 : 1;
}
