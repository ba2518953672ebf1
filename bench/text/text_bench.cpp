// Target: laying out and painting 1,000 linkified chat texts of 200 characters with smileys and
// links (CustomLinkify) takes per text at most 1.5x the time of a plain Text item with the same
// strings, by the medians of one run. Software renderer, offscreen; each frame shows 10 texts of
// one kind, the kinds taking turns frame by frame.

#include "context/smiles_loader.h"
#include "modules/service_registry.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Draws the same generated strings as plain Text and as CustomLinkify and compares the time per
// text. An inline QML Column holds a Repeater whose delegates follow two properties: `linkified`
// picks the kind, `texts` the strings. main sets both, grabs the window as an image, and files the
// microseconds per text under the kind drawn, giving 100 samples each. The smiley loader is
// registered before the engine creates any item. The exit code is 0 within the target, 2 beyond it
// and 1 when no component or frame came about.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)

namespace {

constexpr int kTexts = 1000;
// Has to divide kTexts without remainder for every text to be drawn: 1000 / 10 gives 100 batches.
constexpr int kPerFrame = 10;

// Chat texts of 200 characters: words, typed smileys, codes, web and e-mail addresses.
QStringList chatTexts()
{
    // The sizes of both arrays are repeated as bounds in the draws below, 13 here and 10 for
    // `specials`; an entry added or removed needs its bound changed too.
    static const char *const words[]
        = { "hello",  "see",   "you",  "at",    "the",      "meeting", "today",
            "thanks", "great", "idea", "12:30", "tomorrow", "ok" };
    static const char *const specials[] = { ":)",
                                            ";-)",
                                            ":002:",
                                            ":D",
                                            "*HEART*",
                                            "https://example.com/page?id=42",
                                            "www.example.org",
                                            "ann@example.net",
                                            "xdg-open",
                                            "8-)" };
    // The fixed seed gives the same texts in each run, which keeps runs comparable.
    QRandomGenerator random(7);
    QStringList texts;
    for (int i = 0; i < kTexts; ++i) {
        QString text;
        while (text.size() < 200) {
            // True for one draw in five on average.
            const bool special = random.bounded(5) == 0;
            text += QString::fromLatin1(special ? specials[random.bounded(10)]
                                                : words[random.bounded(13)]);
            text += u' ';
        }
        // The loop may overshoot, so the end is cut, even inside a word or link: at 195 characters
        // "tomorrow " makes 204, and "tomor" remains.
        texts << text.left(200);
    }
    return texts;
}

// Takes a copy, so sorting leaves the caller's samples in order. Needs at least one value. For an
// even count it averages the middle pair: with 100 samples those at index 49 and 50.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must come before the first QQuickWindow is constructed, as the scene graph's backend cannot
    // be changed later.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    auto smiles = std::make_shared<vx::SmilesLoader>();
    // Listens before isLoaded is asked, and waits only if the loading is still under way; a signal
    // that came earlier would leave the wait to run its full 5 s.
    QSignalSpy loaded(smiles.get(), &vx::SmilesLoader::loaded);
    if (!smiles->isLoaded())
        loaded.wait(5000);
    vx::ServiceRegistry::instance().registerSingleton(smiles);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // Both kinds get the same width, so they wrap within the same space. Each new `texts` value
    // makes the Repeater build its Loaders anew, so a sample includes creating the items.
    component.setData(R"(
        import QtQuick
        import Vantrelux.Elements
        Column {
            property var texts: []
            property bool linkified: false
            width: 360
            Repeater {
                model: parent.texts
                Loader {
                    required property string modelData
                    width: 360
                    sourceComponent: parent.linkified ? rich : plain
                    Component {
                        id: plain
                        Text {
                            width: 360
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Theme.textTheme.bodyMedium.font
                            color: Theme.textTheme.bodyMedium.color
                        }
                    }
                    Component {
                        id: rich
                        CustomLinkify {
                            width: 360
                            text: modelData
                            smileyPictures: 1
                        }
                    }
                }
            }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto *column = qobject_cast<QQuickItem *>(root.get());
    QQuickWindow window;
    window.resize(360, 800);
    // Sets the visual parent only; `root` keeps owning the column.
    column->setParentItem(window.contentItem());
    window.show();

    const QStringList texts = chatTexts();
    std::vector<double> plain;
    std::vector<double> linkified;
    // One frame of warm-up per kind: fonts, pictures and components are loaded once.
    for (int round = -1; round < kTexts / kPerFrame; ++round) {
        // Round -1 borrows the batch of round 0, so the first ten texts are drawn once more than
        // the others. Round 37 takes the texts from index 370 to 379.
        const QStringList batch = texts.mid(std::max(round, 0) * kPerFrame, kPerFrame);
        for (const bool rich : { false, true }) {
            QElapsedTimer timer;
            timer.start();
            // Switched while the column is empty. Set after `texts`, it would first build the
            // batch in the former kind and then replace it, all within the timed span.
            column->setProperty("linkified", rich);
            column->setProperty("texts", batch);
            // Renders and reads back the picture before it returns, so the timer covers layout and
            // painting without an event loop.
            const QImage frame = window.grabWindow();
            // Nanoseconds to microseconds, then shared among the texts of the frame: 4,000,000 ns
            // become 4000 us, or 400 us per text.
            const double perText = double(timer.nsecsElapsed()) / 1000.0 / kPerFrame;
            // Emptied after the time is read, so that the next kind starts with no texts.
            column->setProperty("texts", QStringList());
            if (frame.isNull()) {
                std::fprintf(stderr, "no frame\n");
                return 1;
            }
            if (round >= 0)
                (rich ? linkified : plain).push_back(perText);
        }
    }
    const double plainMedian = median(plain);
    const double richMedian = median(linkified);
    std::printf("texts: %d of 200 characters, %d per frame\n", kTexts, kPerFrame);
    std::printf("plain Text:     median %.1f us per text\n", plainMedian);
    std::printf("CustomLinkify:  median %.1f us per text\n", richMedian);
    std::printf("ratio: %.2f (target at most 1.5)\n", richMedian / plainMedian);
    return richMedian / plainMedian <= 1.5 ? 0 : 2;
}
