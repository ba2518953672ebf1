/*
 * Runs QML elements in a real engine and checks what comes out: property values, picture sources,
 * clicks, painted pixels and keyboard focus. A helper turns a snippet into an object tree that the
 * test owns, and the items are picked out of it by objectName. Tests that need input or pixels
 * hang the root item into a QQuickWindow, wait until it is exposed, act, and take the item out
 * again at the end. Colours come from the shared Theme::instance(), so tests that check theme
 * colours start it first.
 */
#include "ui/elements/icon_table.h"
#include "ui/elements/theme.h"

#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vx {

namespace {

// The caller owns the object and must let it go before the engine, so the tests declare the engine
// first. A snippet that does not compile gives null, with the QML error in the test output. EXPECT
// is used because ASSERT cannot return from a function with a result; callers assert on the
// pointer.
std::unique_ptr<QObject> load(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Snippet.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

// Looks for the plugin directory among the files mapped into this process, as Linux lists them. A
// list that cannot be opened reads as not mapped. The answer covers the whole process, so an image
// plugin loaded by earlier work counts too.
bool imagePluginMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("plugins/imageformats/");
}

} // namespace

TEST(IconElement, DrawsTheGlyphInTheThemeColour)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    Theme::instance()->start(0);
    auto root = load(engine,
                     "import QtQuick\nimport Vantrelux.Elements\nItem {\n"
                     "  Icon { objectName: \"plain\"; name: \"check_20\" }\n"
                     "  Icon { objectName: \"tinted\"; name: \"cross_24\"; color: \"red\" }\n"
                     "  Text { objectName: \"title\"; font: Theme.textTheme.titleLarge.font;"
                     " color: Theme.colorScheme.onSurface }\n"
                     "}\n");
    ASSERT_TRUE(root);
    auto *plain = root->findChild<QQuickItem *>(QStringLiteral("plain"));
    auto *tinted = root->findChild<QQuickItem *>(QStringLiteral("tinted"));
    auto *title = root->findChild<QQuickItem *>(QStringLiteral("title"));
    ASSERT_TRUE(plain && tinted && title);

    EXPECT_EQ(plain->property("text").toString(), QString(QChar(0xe5ca)));
    EXPECT_EQ(plain->width(), 20);
    EXPECT_EQ(plain->property("font").value<QFont>().family(), IconFont::family());
    EXPECT_FALSE(IconFont::family().isEmpty()) << "the embedded icon font did not load";
    // 0x66 is 102 of 255, so the default is black at 40 %; the dark theme below keeps the alpha
    // and turns the base to white.
    EXPECT_EQ(plain->property("color").value<QColor>(), QColor::fromRgba(0x66000000));
    EXPECT_EQ(tinted->property("color").value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 18);
    EXPECT_EQ(title->property("color").value<QColor>(), QColor(Qt::black));

    // Switching to the dark theme reaches every binding at once.
    Theme::instance()->setThemeIndex(1);
    EXPECT_EQ(plain->property("color").value<QColor>(), QColor::fromRgba(0x66FFFFFF));
    EXPECT_EQ(title->property("color").value<QColor>(), QColor(Qt::white));
    // A colour set on the element replaces the theme binding, so the switch leaves it red.
    EXPECT_EQ(tinted->property("color").value<QColor>(), QColor(Qt::red));
    // The theme instance outlives this test's engine, so the light theme is put back for whatever
    // reads it next.
    Theme::instance()->start(0);
}

TEST(ChamferImageElement, AFileWhoseNameHoldsHashOrQuestionMarkIsShown)
{
    QTemporaryDir dir;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    Theme::instance()->start(0);
    // In a URL, # starts the fragment and ? the query. A path pasted in unescaped would lose its
    // tail: a#b.png would ask for the file a.
    for (const char *name : { "a#b.png", "why?.png", "x#1?y=2.png" }) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path, "PNG")) << name;
        // A fresh element for each name, so that the wait below cannot be met by the picture shown
        // before.
        auto root = load(engine,
                         "import QtQuick\nimport Vantrelux.Elements\n"
                         "ChamferImage { width: 8; height: 8 }\n");
        ASSERT_TRUE(root) << name;
        root->setProperty("filePath", path);
        auto *shown = root->findChild<QQuickItem *>(QStringLiteral("chamferPicture"));
        ASSERT_TRUE(shown) << name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isVisible(); }, 2000)) << name;
        const QUrl source = shown->property("source").toUrl();
        EXPECT_EQ(source.toLocalFile(), path) << name << ": " << source.toString().toStdString();
    }
}

TEST(SmallControls, SwitchAsksItsOwnerAndIgnoresClicksWhenDisabled)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    Theme::instance()->start(0);
    auto root = load(engine,
                     "import QtQuick\nimport Vantrelux.Elements\nItem {\n"
                     "  property var asked: []\n"
                     "  CustomSwitch { objectName: \"on\"; checked: true;"
                     " onToggled: (v) => asked.push(v) }\n"
                     "  CustomSwitch { objectName: \"off\"; y: 40; enabled: false;"
                     " onToggled: (v) => asked.push(v) }\n"
                     "}\n");
    ASSERT_TRUE(root);
    auto *on = root->findChild<QQuickItem *>(QStringLiteral("on"));
    auto *off = root->findChild<QQuickItem *>(QStringLiteral("off"));
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->opacity(), 1);
    EXPECT_EQ(off->opacity(), 0.5);
    QQuickWindow window;
    // This sets the visual parent, which lets the window deliver clicks to the item; root still
    // owns it.
    qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The point (20, 12) is in the switch's own coordinates; mapToScene adds the y of 40 for the
    // second switch, giving (20, 52).
    QTest::mouseClick(&window, Qt::LeftButton, {}, on->mapToScene(QPointF(20, 12)).toPoint());
    QTest::mouseClick(&window, Qt::LeftButton, {}, off->mapToScene(QPointF(20, 12)).toPoint());
    EXPECT_EQ(root->property("asked").toList(), QVariantList { false })
        << "the switch asks for the opposite value and keeps none itself";
    EXPECT_TRUE(on->property("checked").toBool());
    // The window is declared after root and so is destroyed first; the item leaves its content
    // item before that.
    qobject_cast<QQuickItem *>(root.get())->setParentItem(nullptr);
}

TEST(SmallControls, HighlightedTextIsRichTextOfTheEscapedText)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto root = load(engine,
                     "import QtQuick\nimport Vantrelux.Elements\n"
                     "TextWithColoredSelection { fullText: \"<i>Hello</i>\"; search: \"l\" }\n");
    ASSERT_TRUE(root);
    const QString html = root->property("text").toString();
    // Marking must skip the l that escaping brings in with &lt;, or the entity would break. That
    // leaves the two in Hello.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;i&gt;He")));
    EXPECT_EQ(html.count(QStringLiteral("background-color")), 2);
}

// The logo at two sizes on a dark square: white strokes where the drawing has them, the square
// between them, and no image-format plugin loaded for it.
TEST(VectorArtElement, PaintsTheDrawingAtItsSizeWithoutLoadingImagePlugins)
{
    // The same check at the end means something only if no such plugin was mapped before the
    // drawing was loaded.
    ASSERT_FALSE(imagePluginMapped());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto root = load(engine,
                     "import QtQuick\nimport Vantrelux.Elements\nRectangle {\n"
                     "  width: 200; height: 120; color: \"#203040\"\n"
                     "  VectorArt { objectName: \"small\"; width: 48; height: 48;"
                     " source: \"qrc:/Vantrelux/Elements/logo.svg\" }\n"
                     "  VectorArt { objectName: \"wide\"; x: 60; width: 120; height: 96;"
                     " source: \"qrc:/Vantrelux/Elements/logo.svg\" }\n"
                     "  VectorArt { objectName: \"missing\"; source: \"qrc:/nothing.svg\" }\n"
                     "}\n");
    ASSERT_TRUE(root);
    auto *missing = root->findChild<QQuickItem *>(QStringLiteral("missing"));
    ASSERT_TRUE(missing);
    // A source that cannot be read does not stop the snippet from loading: the object exists,
    // reports that it is not valid and asks for no width.
    EXPECT_FALSE(missing->property("valid").toBool());
    EXPECT_EQ(missing->implicitWidth(), 0);
    auto *small = root->findChild<QQuickItem *>(QStringLiteral("small"));
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->property("valid").toBool());
    EXPECT_EQ(small->implicitWidth(), 24) << "the drawing's own size";

    QQuickWindow window;
    qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The pixels are looked up by item coordinates, which match the image where the device pixel
    // ratio is 1.
    const QImage frame = window.grabWindow();
    ASSERT_FALSE(frame.isNull());
    const QColor square(QStringLiteral("#203040"));
    // In the drawing's 24-unit box: the frame's left stroke at (1, 10), the V's tip at (12, 15),
    // empty inside the frame at (5, 12).
    struct Place
    {
        const char *name;
        QPointF origin;
        double scale;
    };
    // At scale 2 the drawing's (1, 10) lands on pixel (2, 20); in the wide item, at scale 4 from x
    // = 72, it lands on (76, 40).
    for (const Place &place : { Place { "48 x 48", { 0, 0 }, 2.0 },
                                // Kept square and centred: 96 x 96 from x = 60 + 12.
                                Place { "120 x 96, centred", { 72, 0 }, 4.0 } }) {
        const auto at = [&](double x, double y) {
            return frame.pixelColor((place.origin + QPointF(x, y) * place.scale).toPoint());
        };
        // A lightness limit instead of exact white leaves room for antialiased stroke edges, while
        // the empty spot must match the square's colour exactly.
        EXPECT_GT(at(1, 10).lightness(), 230) << place.name;
        EXPECT_GT(at(12, 14.5).lightness(), 230) << place.name;
        EXPECT_EQ(at(5, 12), square) << place.name;
    }
    EXPECT_EQ(frame.pixelColor(1, 110), square) << "nothing drawn outside the drawing";
    EXPECT_FALSE(imagePluginMapped());
    qobject_cast<QQuickItem *>(root.get())->setParentItem(nullptr);
}

// Tab and Shift+Tab stay inside the panel that holds a FocusLoop: from its last item to its
// first, and back, never to the items beside it.
TEST(FocusLoop, TabGoesRoundInsideItsPanel)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(300, 200);
    // The snippet puts middle one level deeper than its neighbours, so the loop is also tried on a
    // nested item. The names before and after would turn up in the lists below if Tab left the
    // panel.
    auto root = load(engine,
                     "import QtQuick\nimport Vantrelux.Elements\nItem {\n"
                     "  component Stop: Item { width: 10; height: 10; activeFocusOnTab: true }\n"
                     "  Stop { objectName: \"before\" }\n"
                     "  Item { objectName: \"panel\"; width: 100; height: 100\n"
                     "    Stop { objectName: \"first\" }\n"
                     "    Item { Stop { objectName: \"middle\" } }\n"
                     "    Stop { objectName: \"last\" }\n"
                     "    FocusLoop {}\n"
                     "  }\n"
                     "  Stop { objectName: \"after\" }\n"
                     "}\n");
    ASSERT_TRUE(root);
    auto *item = qobject_cast<QQuickItem *>(root.get());
    item->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    root->findChild<QQuickItem *>(QStringLiteral("first"))->forceActiveFocus();
    const auto focused = [&window] {
        return window.activeFocusItem() ? window.activeFocusItem()->objectName() : QString();
    };
    QStringList forward;
    // Four steps from first cover the wrap once: middle, last, first, middle. The backward run
    // starts where this one ends, at middle.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&window, Qt::Key_Tab);
        forward << focused();
    }
    EXPECT_EQ(forward,
              (QStringList { QStringLiteral("middle"), QStringLiteral("last"),
                             QStringLiteral("first"), QStringLiteral("middle") }));
    QStringList backward;
    for (int i = 0; i < 3; ++i) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so that is the key sent.
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        backward << focused();
    }
    EXPECT_EQ(backward,
              (QStringList { QStringLiteral("first"), QStringLiteral("last"),
                             QStringLiteral("middle") }));
    // Outside the panel Tab goes on as usual.
    root->findChild<QQuickItem *>(QStringLiteral("before"))->forceActiveFocus();
    // Tab from outside enters at first, so the loop takes hold only once focus is inside the
    // panel.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("first"));
    item->setParentItem(nullptr);
}

} // namespace vx
