/*
 * Checks the path of a message text on its way to the screen: split into text and smiley pictures,
 * cut into links and plain pieces, turned into escaped styled text, and shortened to a number of
 * lines. The cases are tables of input and expected result, run with the program's own smiley
 * assets, which are loaded once and shared. findLinks() comes first and its pieces feed
 * linkifiedStyledText() and cutStyledText(), so the styling tests rest on the splitting tested
 * before them. The last tests drive a text item and the animated dots, the latter by a clock moved
 * by hand.
 */
#include "context/smiles_loader.h"
#include "ui/elements/animated_ellipsis.h"
#include "ui/elements/custom_linkify.h"
#include "ui/elements/smiling_text.h"

#include "fake_clock.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace vx {

namespace {

using Kind = TextPart::Kind;

TextPart run(const QString &text)
{
    return { Kind::Text, text, {} };
}

// The expected part keeps its code as text beside the picture: code ":002:" with id 2 names
// assets/smiles/2.png, without the leading zeros.
TextPart picture(const QString &code, int id)
{
    return { Kind::Smiley, code, QStringLiteral("assets/smiles/%1.png").arg(id) };
}

// The program's own smiley set, from the packaged assets.
const SmilesLoader &smiles()
{
    // Made once, on first use, and kept until the program ends, so the pointers handed to
    // splitters stay valid across tests.
    static SmilesLoader *loader = [] {
        auto *made = new SmilesLoader();
        // The signal may have been sent before a spy could exist, so the state is asked first;
        // otherwise the test waits up to 2 seconds.
        if (!made->isLoaded()) {
            QSignalSpy spy(made, &SmilesLoader::loaded);
            spy.wait(2000);
        }
        return made;
    }();
    return *loader;
}

std::string show(const QList<TextPart> &parts)
{
    QStringList shown;
    for (const TextPart &part : parts)
        shown << (part.kind == Kind::Smiley ? QStringLiteral("[%1]").arg(part.asset)
                                            : QStringLiteral("\"%1\"").arg(part.text));
    return shown.join(u' ').toStdString();
}

} // namespace

TEST(SmilingTextSplitter, PartsWithThePictureSet)
{
    // Without loaded pictures codes would stay text and the cases below would fail for a
    // misleading reason, so the test stops here.
    ASSERT_TRUE(smiles().getSmileAssetByCode(QStringLiteral("2")));
    const struct
    {
        QString text;
        QList<TextPart> parts;
    } cases[] = {
        // Typed smileys become codes of the set, drawn as its pictures.
        { QStringLiteral(":)"), { picture(QStringLiteral(":002:"), 2) } },
        { QStringLiteral("Hello:-)"), { run(QStringLiteral("Hello")), picture(":002:", 2) } },
        { QStringLiteral(":001::002:"), { picture(":001:", 1), picture(":002:", 2) } },
        { QStringLiteral(":-)))"), { picture(":002:", 2), picture(":002:", 2) } },
        // Shorter than 5 characters: never cut.
        { QStringLiteral(":1:"), { run(QStringLiteral(":1:")) } },
        // Only digits make a code.
        { QStringLiteral(":abc:"), { run(QStringLiteral(":abc:")) } },
        // A code without a picture stays text.
        { QStringLiteral("a :999: b"),
          { run(QStringLiteral("a ")), run(QStringLiteral(":999:")), run(QStringLiteral(" b")) } },
        // Smileys only at a word boundary.
        { QStringLiteral("run xdg-open now"), { run(QStringLiteral("run xdg-open now")) } },
        { QStringLiteral("the XDG dirs"), { run(QStringLiteral("the XDG dirs")) } },
        { QStringLiteral("xd"), { picture(":007:", 7) } },
        { QStringLiteral("ok xD!"),
          { run(QStringLiteral("ok ")), picture(":007:", 7), run(QStringLiteral("!")) } },
        // A time keeps its digits; the smiley after it is still one.
        { QStringLiteral("at 12:30:)"), { run(QStringLiteral("at 12:30")), picture(":002:", 2) } },
        { QStringLiteral("12:30:45"), { run(QStringLiteral("12:30:45")) } },
        // A stored code is read before any typed smiley and never split.
        { QStringLiteral("O:01:)"),
          { run(QStringLiteral("O")), picture(":01:", 1), run(QStringLiteral(")")) } },
        // Line breaks: a leading "\r\n" of a piece becomes "\n", others stay.
        { QStringLiteral(":)\r\nnext\r\nline"),
          { picture(":002:", 2), run(QStringLiteral("\nnext\r\nline")) } },
        // Right-to-left text around a smiley keeps its order.
        { QStringLiteral("שלום :) עולם"),
          { run(QStringLiteral("שלום ")), picture(":002:", 2), run(QStringLiteral(" עולם")) } },
        { QString(), { run(QString()) } },
    };
    // Lists are compared part by part, so the borders count too: "a :999: b" must give three runs,
    // although joined they are the input. An empty text gives one empty run, not an empty list.
    for (const auto &c : cases) {
        const SmilingTextSplitter splitter(c.text, true, &smiles());
        EXPECT_EQ(splitter.getTextParts(), c.parts)
            << c.text.toStdString() << " gave " << show(splitter.getTextParts());
    }
}

// Two independent conversions of one text: typed smileys to codes, and codes to emoji. The second
// leaves typed smileys as they are, so ":-)" does not become an emoji by way of its code.
TEST(SmilingTextSplitter, Conversions)
{
    const struct
    {
        QString text;
        QString codes;
        QString emoji;
    } cases[] = {
        { QStringLiteral(":-)))"), QStringLiteral(":002::002:"), QStringLiteral(":-)))") },
        { QStringLiteral("XDDD"), QStringLiteral(":036:"), QStringLiteral("XDDD") },
        { QStringLiteral("8-)"), QStringLiteral(":006:"), QStringLiteral("8-)") },
        { QStringLiteral(":-0"), QStringLiteral(":009:"), QStringLiteral(":-0") },
        { QStringLiteral("O:-) *ANGEL*"), QStringLiteral(":001: :001:"),
          QStringLiteral("O:-) *ANGEL*") },
        { QStringLiteral("\\m/"), QStringLiteral(":030:"), QStringLiteral("\\m/") },
        { QStringLiteral("[:|||:]"), QStringLiteral(":256:"), QStringLiteral("[:|||:]") },
        // Case matters.
        { QStringLiteral("*angel*"), QStringLiteral("*angel*"), QStringLiteral("*angel*") },
        // Codes become emoji; unlisted ones stay.
        { QStringLiteral(":002:"), QStringLiteral(":002:"), QStringLiteral("😀") },
        { QStringLiteral(":057:"), QStringLiteral(":057:"), QStringLiteral(":057:") },
        { QStringLiteral("a:019:b"), QStringLiteral("a:019:b"), QStringLiteral("a☺b") },
        { QStringLiteral("xdg-open XDG"), QStringLiteral("xdg-open XDG"),
          QStringLiteral("xdg-open XDG") },
        { QStringLiteral("12:30:)"), QStringLiteral("12:30:002:"), QStringLiteral("12:30:)") },
        // One character is left alone.
        { QStringLiteral(")"), QStringLiteral(")"), QStringLiteral(")") },
        // An emoji before a smiley is not split.
        { QStringLiteral("😀:)"), QStringLiteral("😀:002:"), QStringLiteral("😀:)") },
    };
    for (const auto &c : cases) {
        const SmilingTextSplitter splitter(c.text, true, &smiles());
        EXPECT_EQ(splitter.replaceExtendedSmiles(), c.codes) << c.text.toStdString();
        EXPECT_EQ(splitter.replaceSmilesWithEmoji(), c.emoji) << c.text.toStdString();
    }
    // Without the picture set the text is one run with the emoji.
    EXPECT_EQ(SmilingTextSplitter(QStringLiteral("hi :002: :-)"), false, &smiles()).getTextParts(),
              QList<TextPart> { run(QStringLiteral("hi 😀 :-)")) });
    // Two line breaks in a row: the first becomes "\n", the second stays "\r\n", because just the
    // start of the piece is rewritten.
    EXPECT_EQ(SmilingTextSplitter::replaceWindowsLineBreaks(QStringLiteral("\r\n\r\nx")),
              QStringLiteral("\n\r\nx"));
}

TEST(CustomLinkify, FindsLinks)
{
    const auto plain = [](const QString &text) {
        return LinkElement { false, text, {} };
    };
    const auto link = [](const QString &text, const QString &target) {
        return LinkElement { true, text, target };
    };
    const struct
    {
        QString text;
        QList<LinkElement> elements;
    } cases[] = {
        { QString(), {} },
        { QStringLiteral("no links here"), { plain(QStringLiteral("no links here")) } },
        { QStringLiteral("see https://example.com/a?b=1 now"),
          { plain(QStringLiteral("see ")),
            link(QStringLiteral("https://example.com/a?b=1"), "https://example.com/a?b=1"),
            plain(QStringLiteral(" now")) } },
        // A final full stop is no part of the link.
        { QStringLiteral("Go to http://example.com."),
          { plain(QStringLiteral("Go to ")),
            link(QStringLiteral("http://example.com"), QStringLiteral("http://example.com")),
            plain(QStringLiteral(".")) } },
        // "www." gets a scheme and is shown without its "www."; capitals stay.
        { QStringLiteral("www.example.org"),
          { link(QStringLiteral("example.org"), QStringLiteral("http://www.example.org")) } },
        { QStringLiteral("WWW.EXAMPLE.ORG"),
          { link(QStringLiteral("WWW.EXAMPLE.ORG"), QStringLiteral("http://WWW.EXAMPLE.ORG")) } },
        { QStringLiteral("HTTPS://Example.com"),
          { link(QStringLiteral("HTTPS://Example.com"), QStringLiteral("HTTPS://Example.com")) } },
        // E-mail addresses, with or without "mailto:".
        { QStringLiteral("write to ann@example.com"),
          { plain(QStringLiteral("write to ")),
            link(QStringLiteral("ann@example.com"), QStringLiteral("mailto:ann@example.com")) } },
        { QStringLiteral("mailto:bob@example.co.uk!"),
          { link(QStringLiteral("bob@example.co.uk"), QStringLiteral("mailto:bob@example.co.uk")),
            plain(QStringLiteral("!")) } },
        // Two kinds in one text, in order.
        { QStringLiteral("a@b.cd www.x.io"),
          { link(QStringLiteral("a@b.cd"), QStringLiteral("mailto:a@b.cd")), plain(" "),
            link(QStringLiteral("x.io"), QStringLiteral("http://www.x.io")) } },
        // A link ends at a line break.
        { QStringLiteral("http://a.io\nnext"),
          { link(QStringLiteral("http://a.io"), QStringLiteral("http://a.io")),
            plain(QStringLiteral("\nnext")) } },
        // Emoji around a link are whole code points on either side.
        { QStringLiteral("😀http://a.io 😀"),
          { plain(QStringLiteral("😀")),
            link(QStringLiteral("http://a.io"), QStringLiteral("http://a.io")),
            plain(QStringLiteral(" 😀")) } },
        // Right-to-left text keeps the link whole.
        { QStringLiteral("بزور https://example.com/مسار اليوم"),
          { plain(QStringLiteral("بزور ")),
            link(QStringLiteral("https://example.com/مسار"),
                 QStringLiteral("https://example.com/مسار")),
            plain(QStringLiteral(" اليوم")) } },
        // Too short to be an address.
        { QStringLiteral("http://a"), { plain(QStringLiteral("http://a")) } },
    };
    // An empty text gives no elements at all, unlike the splitter above, which gives one empty
    // run.
    for (const auto &c : cases) {
        const QList<LinkElement> found = findLinks(c.text);
        EXPECT_EQ(found, c.elements) << c.text.toStdString();
        for (const LinkElement &element : found) {
            if (!element.link)
                continue;
            EXPECT_FALSE(QUrl(element.target).scheme().isEmpty()) << element.target.toStdString();
            // No piece starts or ends inside a surrogate pair.
            EXPECT_FALSE(element.text.front().isLowSurrogate());
            // An emoji such as the one in the cases takes two UTF-16 units; a piece cut between
            // them would hold half a character. front() and back() need a text that is not empty.
            EXPECT_FALSE(element.text.back().isHighSurrogate());
        }
    }
}

TEST(CustomLinkify, NetworkTextsAreNeverMarkup)
{
    // Mixes what needs escaping: tags, an ampersand, quotes, two spaces in a row and quotes inside
    // a web address. The smiley stands last, so its picture has to end the output.
    const QString text = QStringLiteral("<b>bold</b> & \"q\"  x <a href=\"javascript:x\">y</a> "
                                        "http://e.com/?a=1&b=\"2\" :)");
    const QString styled = linkifiedStyledText(findLinks(text), true, &smiles());
    EXPECT_FALSE(styled.contains(QLatin1String("<b>")));
    // The quote and bracket after javascript:x must come out as entities; the raw form would mean
    // the sender's own tag had survived.
    EXPECT_FALSE(styled.contains(QLatin1String("javascript:x\">")));
    // HTML folds repeated spaces into one, so the second of the two is written as a non-breaking
    // space, while the first remains a place to break the line.
    EXPECT_TRUE(styled.contains(QLatin1String("&lt;b&gt;bold&lt;/b&gt; &amp; &quot;q&quot; "
                                              "&nbsp;x")));
    // Inside the attribute the quotes of the address must be entities, or the first one would
    // close href early.
    EXPECT_TRUE(
        styled.contains(QLatin1String("<a href=\"http://e.com/?a=1&amp;b=&quot;2&quot;\">")));
    EXPECT_TRUE(styled.endsWith(
        QLatin1String("<img src=\"qrc:/assets/smiles/2.png\" width=\"20\" height=\"20\" "
                      "align=\"middle\">")));
    EXPECT_EQ(linkifiedStyledText(findLinks(QStringLiteral("a\nb")), true, &smiles()),
              QStringLiteral("a<br>b"));
    // Only web and e-mail addresses are opened.
    EXPECT_FALSE(openLink(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(openLink(QUrl(QStringLiteral("javascript:alert(1)"))));
}

// Styled text places inline pictures before it elides: a text with smileys is cut before layout,
// so the picture never lands on letters of the last line.
TEST(CustomLinkify, ATextWithPicturesIsCutToItsLines)
{
    QFont font;
    font.setPixelSize(14);
    // Counts lines with a layout of its own, apart from the code under test, at the font and width
    // that cutStyledText() is given.
    const auto linesOf = [&](const QString &styled) {
        QTextDocument doc;
        // The default margin would take room from the 220 pixels and wrap lines earlier.
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font);
        doc.setTextWidth(220);
        doc.setHtml(styled);
        // Asking for the size makes the document lay itself out; lineCount() reads the result of
        // that.
        doc.documentLayout()->documentSize();
        int lines = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        return lines;
    };
    // The first smiley stands early, the second near the end, so a cut to two lines keeps one and
    // drops the other; the last check counts on it.
    const QString longText = QStringLiteral("A long message that runs on and on :) so that it "
                                            "needs more than two lines of the column, with more "
                                            "words after it that are never shown :( at all");
    struct Case
    {
        QString text;
        // 0 sets no limit: longText with 0 comes back whole.
        int maxLines;
        bool cut;
    };
    const Case cases[] = {
        { QStringLiteral("short :) text"), 2, false },
        { longText, 0, false },
        // Without pictures the text's own elision does it.
        { QStringLiteral("no pictures here, only words that go on for more than two lines of "
                         "this narrow column, and on"),
          2, false },
        { longText, 2, true },
        { longText, 1, true },
        { QString::fromUtf8(":) \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80").repeated(12), 2,
          true },
    };
    for (const Case &c : cases) {
        const QList<LinkElement> elements = findLinks(c.text);
        const QString whole = linkifiedStyledText(elements, true, &smiles());
        const QString shown = cutStyledText(elements, true, &smiles(), font, 220, c.maxLines);
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.maxLines));
        // A text that fits, has no limit or has no picture must come back unchanged, without an
        // ellipsis.
        if (!c.cut) {
            EXPECT_EQ(shown, whole);
            continue;
        }
        ASSERT_TRUE(shown.endsWith(QLatin1String("&#8230;")));
        // The entity of the ellipsis is 7 characters long; what is left must be an unchanged start
        // of the whole styled text.
        const QString kept = shown.chopped(7);
        EXPECT_TRUE(whole.startsWith(kept));
        EXPECT_GT(kept.size(), 10);
        // Measured with the ellipsis in place, since that too can push a word onto one more line.
        EXPECT_LE(linesOf(shown), c.maxLines);
        EXPECT_FALSE(kept.back().isHighSurrogate());
    }
    // The smiley past the cut is not drawn.
    const QString twoLines = cutStyledText(findLinks(longText), true, &smiles(), font, 220, 2);
    EXPECT_EQ(twoLines.count(QLatin1String("<img ")), 1);
}

TEST(CustomLinkify, PreviewsFollowTheSettingAndTheSwitch)
{
    LinkifiedText content;
    content.setSmileyPictures(1);
    content.setText(QStringLiteral("x https://a.io y@z.io"));
    // Without the setting "showLinkPreview" (off by default) no cards.
    EXPECT_TRUE(content.previewLinks().isEmpty());
    // Four pieces: "x ", the web link, the space and the e-mail address; so the links were found
    // and it is the setting that keeps the cards away.
    EXPECT_EQ(content.elements().size(), 4);
    content.setShowPreview(false);
    EXPECT_TRUE(content.previewLinks().isEmpty());
}

TEST(AnimatedEllipsis, DotsCycleEvery500Ms)
{
    test::FakeClock clock;
    AnimatedEllipsis ellipsis;
    ellipsis.setText(QStringLiteral("typing"));
    EXPECT_EQ(ellipsis.shownText(), QStringLiteral("typing"));
    ellipsis.setRunning(true);
    // One round is four steps of 500 ms, from no dots to three; the fifth entry shows the return
    // to none.
    const QStringList expected { QStringLiteral("typing"), QStringLiteral("typing."),
                                 QStringLiteral("typing.."), QStringLiteral("typing..."),
                                 QStringLiteral("typing") };
    for (const QString &shown : expected) {
        EXPECT_EQ(ellipsis.shownText(), shown);
        // Checked on both sides of the step: at 499 ms the text still stands, and the next
        // millisecond changes it.
        clock.advance(std::chrono::milliseconds(499));
        EXPECT_EQ(ellipsis.shownText(), shown);
        clock.advance(std::chrono::milliseconds(1));
    }
    ellipsis.setRunning(false);
    const QString stopped = ellipsis.shownText();
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(ellipsis.shownText(), stopped);
}

} // namespace vx
