/*
 * Checks the rules that turn settings items into what a page shows, without a window or database.
 * Small helpers build a state by hand; `visibleItemsKeys` picks the keys a page may show, and
 * `generateItems` turns those keys into rows with block flags. Other tests cover filter text,
 * option values, colours, message entries and the icons named in the packaged tree. The last one
 * feeds rows into the model twice and expects a change notice for the altered row instead of a
 * reset.
 */
#include "redux/reducers/settings_reducers.h"
#include "redux_fixture.h"
#include "ui/connectors/settings_connectors.h"
#include "ui/connectors/settings_list.h"
#include "ui/elements/icon_table.h"

#include <QAbstractItemModelTester>
#include <QFile>

#include <gtest/gtest.h>

namespace vx::test {

namespace {

using settings_list::RowKind;

// Sets only the fields the tests have in common; a test assigns the others, such as header, group
// or dependency, on the result. A null title leaves the title unset, which differs from an empty
// one. Titles are read as UTF-8 because some hold accented letters.
SettingsItemState entry(const char *key, ItemType type, std::optional<QString> parent,
                        const char *title, Json value = nullptr)
{
    SettingsItemState item;
    item.key = QString::fromLatin1(key);
    item.type = type;
    item.parentKey = std::move(parent);
    if (title)
        item.title = QString::fromUtf8(title);
    item.value = std::move(value);
    return item;
}

SettingsState stateOf(QList<SettingsItemState> items)
{
    SettingsState state;
    // The items were passed by value, so moving from them costs the caller nothing. The key is
    // copied into the pair's first member before the item is moved into the second.
    for (SettingsItemState &item : items)
        state.data.append({ item.key, std::move(item) });
    return state;
}

// Two nodes with leaves of every visibility rule.
SettingsState visibilityTree(Json alphaValue)
{
    const QString top = QStringLiteral("top");
    const QString other = QStringLiteral("other");
    SettingsItemState dep = entry("dep", ItemType::CHECK, top, "Needs alpha", false);
    // No value is named here, so the item shows when "alpha" counts as on. `depOff` below names
    // false and shows in the opposite case, so exactly one of the two is visible.
    dep.dependsOnKey = QStringLiteral("alpha");
    SettingsItemState depOff = entry("depOff", ItemType::CHECK, top, "Needs alpha off", false);
    depOff.dependsOnKey = QStringLiteral("alpha");
    depOff.dependsOnValue = false;
    SettingsItemState depLevel = entry("depLevel", ItemType::CHECK, top, "At level two", false);
    depLevel.dependsOnKey = QStringLiteral("level");
    // The whole number 2 has to match the slider's 2.0, since JSON numbers compare by value
    // whatever their kind.
    depLevel.dependsOnValue = 2;
    SettingsItemState orphan = entry("orphan", ItemType::CHECK, top, "Free", false);
    // A dependency on a key that is not in the tree does not hide the item: it is expected on the
    // page in each of the dependency cases.
    orphan.dependsOnKey = QStringLiteral("noSuchItem");
    SettingsItemState windows = entry("win", ItemType::CHECK, other, "Alpha on Windows", false);
    windows.platforms = QStringList { QStringLiteral("windows") };
    SettingsItemState beta = entry("beta", ItemType::CHECK, other, "Beta", true);
    // The match for "alpha" lies in the subtitle alone and in capitals, so finding this item
    // proves that subtitles are searched and that case is ignored.
    beta.subTitle = QStringLiteral("Works with ALPHA");
    SettingsItemState headed = entry("headed", ItemType::CHECK, other, "Gamma", true);
    headed.header = QStringLiteral("Section");
    // The order matters: visible keys come out in this order, and the model test addresses
    // "orphan" by its index 8 here.
    return stateOf({
        entry("top", ItemType::NODE, std::nullopt, "Top"),
        entry("alpha", ItemType::CHECK, top, "Alpha", alphaValue),
        entry("_private", ItemType::CHECK, top, "Alpha hidden", true),
        entry("untitled", ItemType::TEXT, top, nullptr, ""),
        dep,
        depOff,
        depLevel,
        entry("level", ItemType::SLIDE, top, "Level", 2.0),
        orphan,
        entry("other", ItemType::NODE, std::nullopt, "Other"),
        windows,
        beta,
        headed,
    });
}

} // namespace

TEST(SettingsList, VisibleKeysFollowTreeRulesAndTheFilter)
{
    struct Case
    {
        const char *name;
        Json alpha;
        std::optional<QString> selected;
        const char *filter;
        bool topLevel;
        QStringList expected;
    };
    // At the top level a filter keeps a node when something visible beneath it matches: "other"
    // stays for "alpha" because of "beta", as the Windows item is ruled out on linux. Private
    // items, items without a title and items of another platform are hidden before the filter is
    // applied, so it cannot bring them back.
    const std::vector<Case> cases = {
        { "top level", true, std::nullopt, "", true, { "top", "other" } },
        { "page, dependency on",
          true,
          "top",
          "",
          false,
          { "alpha", "dep", "depLevel", "level", "orphan" } },
        { "page, dependency off",
          false,
          "top",
          "",
          false,
          { "alpha", "depOff", "depLevel", "level", "orphan" } },
        { "a zero counts as off",
          0,
          "top",
          "",
          false,
          { "alpha", "depOff", "depLevel", "level", "orphan" } },
        { "an empty text counts as off",
          "",
          "top",
          "",
          false,
          { "alpha", "depOff", "depLevel", "level", "orphan" } },
        { "filter at the top: the nodes holding a match",
          true,
          std::nullopt,
          "alpha",
          true,
          { "top", "other" } },
        { "filter on a page: its matches", true, "other", "alpha", false, { "beta" } },
        { "filter matches headers", true, "other", "sect", false, { "headed" } },
        { "filter of nothing", true, std::nullopt, "nothing", true, {} },
        { "filter of a private item", true, "top", "hidden", false, {} },
        { "filter of an item of another system", true, std::nullopt, "windows", true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsState state = visibilityTree(c.alpha);
        EXPECT_EQ(settings_list::visibleItemsKeys(state, c.selected, QString::fromLatin1(c.filter),
                                                  c.topLevel, QStringLiteral("linux")),
                  c.expected);
    }
}

TEST(SettingsList, FilterIsLowerCaseTrimmedAndBounded)
{
    EXPECT_EQ(settings_list::normalizeFilter(QStringLiteral("  THEME  ")), QStringLiteral("theme"));
    // Text longer than 50 characters is cut, so 60 capitals become 50 small letters.
    EXPECT_EQ(settings_list::normalizeFilter(QString(60, QLatin1Char('A'))),
              QString(50, QLatin1Char('a')));
    EXPECT_EQ(settings_list::normalizeFilter(QString()), QString());
}

// The block flags: a header opens a block, a subtitle or a slider closes one, another group
// starts one; a RADIO item gives a row per option.
TEST(SettingsList, RowsCarryTheirBlocks)
{
    const QString page = QStringLiteral("page");
    SettingsItemState first = entry("first", ItemType::CHECK, page, "First", true);
    first.groupId = 1;
    SettingsItemState second = entry("second", ItemType::CHECK, page, "Second", true);
    second.groupId = 1;
    second.subTitle = QStringLiteral("Explained");
    SettingsItemState third = entry("third", ItemType::CHECK, page, "Third", true);
    third.groupId = 1;
    SettingsItemState slide = entry("slide", ItemType::SLIDE, page, "Slide", 1.0);
    slide.groupId = 1;
    SettingsItemState radio = entry("radio", ItemType::RADIO, page, "Radio", 0);
    radio.groupId = 2;
    radio.header = QStringLiteral("Pick");
    radio.keys = { "-1", "0", "1" };
    radio.valuesTitles = QStringList { "System", "Light", "Dark" };
    SettingsItemState action = entry("deleteLocally", ItemType::ACTION, page, "Delete", nullptr);
    action.groupId = 3;
    const SettingsState state = stateOf({ first, second, third, slide, radio, action });

    // Six items become ten rows: "second" adds a subtitle row, and "radio" gives a header and
    // three options instead of a row of its own.
    const auto rows = settings_list::generateItems(
        state, settings_list::visibleItemsKeys(state, page, QString(), false), QString(), false);
    struct Expected
    {
        const char *key;
        RowKind kind;
        bool isFirst;
        bool isLast;
        int option;
    };
    // "first" and "second" form one block, closed because a subtitle follows. "third" is in the
    // same group but has to open a new block, and the slider after it closes that at once, so it
    // is both first and last. Option rows carry their position in the list; the others carry -1.
    const std::vector<Expected> expected = {
        { "first", RowKind::Check, true, false, -1 },
        { "second", RowKind::Check, false, true, -1 },
        { "second", RowKind::Subtitle, false, false, -1 },
        { "third", RowKind::Check, true, true, -1 },
        { "slide", RowKind::Slide, true, true, -1 },
        { "radio", RowKind::Header, true, false, -1 },
        { "radio", RowKind::RadioOption, false, false, 0 },
        { "radio", RowKind::RadioOption, false, false, 1 },
        { "radio", RowKind::RadioOption, false, true, 2 },
        { "deleteLocally", RowKind::Node, true, true, -1 },
    };
    ASSERT_EQ(rows.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].item.key, QString::fromLatin1(expected[i].key));
        EXPECT_EQ(rows[i].kind, expected[i].kind);
        EXPECT_EQ(rows[i].isFirst, expected[i].isFirst);
        EXPECT_EQ(rows[i].isLast, expected[i].isLast);
        EXPECT_EQ(rows[i].option, expected[i].option);
        EXPECT_FALSE(rows[i].isSelected);
    }
}

TEST(SettingsList, OwnRowsAndTheSelectedNode)
{
    SettingsItemState background
        = entry("chatBackground", ItemType::ACTION, std::nullopt, "Background", nullptr);
    background.header = QStringLiteral("Chats");
    SettingsState state
        = stateOf({ entry("advancedSettings", ItemType::NODE, std::nullopt, "Settings"), background,
                    entry("backupDelete", ItemType::ACTION, std::nullopt, "Delete") });
    state.selectedKey = QStringLiteral("advancedSettings");
    // The keys are passed directly, so this covers row building alone. Three keys give four rows
    // because the background item also has a header.
    const auto rows = settings_list::generateItems(
        state, { "advancedSettings", "chatBackground", "backupDelete" }, QString(), true);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].isSelected);
    // The header copy of the background item is an ordinary header.
    EXPECT_EQ(rows[1].kind, RowKind::Header);
    // Both this item and "backupDelete" have type ACTION, yet each gets a row kind of its own by
    // its key, while "deleteLocally" in the test above is drawn as an ordinary node.
    EXPECT_EQ(rows[2].kind, RowKind::ChatBackground);
    EXPECT_EQ(rows[3].kind, RowKind::BackupDelete);
}

TEST(SettingsList, OptionTitlesAndTheirValues)
{
    SettingsItemState language
        = entry("language", ItemType::SELECT, std::nullopt, "Language", "en");
    language.keys = { "en", "de", "pt", "pt_BR" };
    language.valuesTitles = QStringList { "English", "Deutsch", "Português", "Português (Brasil)" };
    // The search text is part of a word in lower case and the titles begin with a capital, so the
    // match ignores case and keeps the order of the options.
    EXPECT_EQ(settings_list::optionTitles(language, QStringLiteral("portu")),
              (QStringList { "Português", "Português (Brasil)" }));
    // The second title shown is the fourth option: its value, not the second key.
    EXPECT_EQ(settings_list::optionValue(language, QStringLiteral("Português (Brasil)")),
              Json("pt_BR"));
    // A title that belongs to no option gives no value, so a caller has nothing to store by
    // mistake.
    EXPECT_FALSE(settings_list::optionValue(language, QStringLiteral("Klingon")));
    SettingsItemState theme = entry("theme", ItemType::RADIO, std::nullopt, "Theme", -1);
    theme.keys = { "-1", "0", "1" };
    theme.valuesTitles = QStringList { "System", "Light", "Dark" };
    // The keys are texts, but this setting holds a number, so "1" comes back as the number 1.
    // Stored as text it would not equal the values used elsewhere for the theme.
    EXPECT_EQ(settings_list::optionValue(theme, QStringLiteral("Dark")), Json(1));
}

TEST(SettingsList, ColourChooserTable)
{
    struct Case
    {
        // 64 bits wide, because an opaque colour such as 0xFFB3376C is larger than a signed 32-bit
        // integer can hold and would turn negative.
        qint64 stored;
        std::optional<std::pair<int, int>> selection;
    };
    // The pair names the group and the position inside it. The last two cases have no place in the
    // table: one is a foreign colour, the other has the digits of entry (2, 3) but a different
    // alpha part, so the whole value is compared.
    const std::vector<Case> cases = {
        { 0xFFB3376C, std::pair(0, 0) },
        { 0xFF825996, std::pair(1, 5) },
        { 0xFF4C70AD, std::pair(2, 3) },
        { 0xFF123456, std::nullopt },
        // Not opaque: no colour of the table.
        { 0x004C70AD, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(settings_list::colorSelection(c.stored), c.selection);
    }
    // A gradient colour is stored as its own colour, drawn from its ends.
    const settings_list::ColorChoice gradient = settings_list::colorChoice(2, 0);
    EXPECT_EQ(gradient.stored, 0xFFB8287Au);
    EXPECT_EQ(gradient.start, 0xFFDA1B6Du);
    EXPECT_EQ(gradient.end, 0xFF963687u);
    const settings_list::ColorChoice plain = settings_list::colorChoice(0, 3);
    EXPECT_EQ(plain.stored, 0xFF00637Bu);
    // A plain colour begins with its stored value, so drawing code can use the same fields for
    // plain and gradient colours.
    EXPECT_EQ(plain.start, plain.stored);
}

TEST(SettingsList, MessageEntriesCommit)
{
    using settings_list::commitEntry;
    const QString busy = QStringLiteral("I'm busy, I'll call you later");
    struct Case
    {
        const char *name;
        QStringList entries;
        int position;
        const char *text;
        std::optional<QStringList> expected;
    };
    // The result is the complete new list, or nothing when there is nothing to store. A new entry
    // goes in front and the oldest falls off: "a" added to b, c, d gives a, b, c. Position 4 in a
    // list of one is refused instead of extending the list.
    const std::vector<Case> cases = {
        { "the default row unchanged",
          {},
          settings_list::kDefaultRow,
          "I'm busy, I'll call you later",
          QStringList { busy } },
        { "added in front", { "b" }, settings_list::kAddRow, "  a ", QStringList { "a", "b" } },
        { "never more than three",
          { "b", "c", "d" },
          settings_list::kAddRow,
          "a",
          QStringList { "a", "b", "c" } },
        { "an entry replaced", { "a", "b" }, 1, "B", QStringList { "a", "B" } },
        { "a blank text stores nothing", { "a" }, 0, "   ", std::nullopt },
        { "no such entry", { "a" }, 4, "x", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commitEntry(c.entries, c.position, QString::fromUtf8(c.text)), c.expected);
    }
    // Quotes inside an entry have to be escaped, or the stored text could not be parsed back into
    // the same entries.
    EXPECT_EQ(settings_list::entriesToJson({ "a", "\"b\"" }), QStringLiteral(R"(["a","\"b\""])"));
}

// Every node icon the tree names is one the icon table draws.
TEST(SettingsList, TreeIconsAreKnown)
{
    QFile file(QStringLiteral(":/assets/settings/settings.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json tree = Json::parse(file.readAll().toStdString());
    for (const auto &[key, item] : tree.items()) {
        // Items without an icon are legal, so they are skipped; only a name that is present has to
        // be known to the table.
        if (!item.contains("asset"))
            continue;
        const QString asset = QString::fromStdString(item["asset"].get<std::string>());
        EXPECT_TRUE(iconGlyph(asset)) << key << ": " << asset.toStdString();
    }
}

// The rows model changes only the rows whose data changed when the rows stay the same.
TEST(SettingsList, RowsModelUpdatesChangedRows)
{
    SettingsRowsModel model;
    // Watches the model from the start and aborts the run when signals and contents disagree. It
    // is attached before the first rows are set so that this step is checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString top = QStringLiteral("top");
    SettingsState state = visibilityTree(true);
    // The state is captured by reference, so a second call sees the value changed in between and
    // gives fresh rows.
    const auto rowsOf = [&state, &top] {
        return settings_list::generateItems(
            state, settings_list::visibleItemsKeys(state, top, QString(), false), QString(), false);
    };
    model.setRows(rowsOf());
    ASSERT_EQ(model.rowCount(), 5);
    QList<int> changedRows;
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged,
        [&changedRows](const QModelIndex &from, const QModelIndex &, const QList<int> &roles) {
            changedRows.append(from.row());
            EXPECT_TRUE(roles.contains(SettingsRowsModel::ValueRole));
        });
    // Counted only from here, after the first rows were set, so the initial filling does not spoil
    // the expected zero.
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    // "orphan" is switched on: only its row changes.
    ASSERT_EQ(state.data[8].first, QStringLiteral("orphan"));
    // Index 8 is the position in the state's data. On the page "orphan" is row 4, since the top
    // node, the private item, the untitled one and `depOff` give no rows.
    state.data[8].second.value = true;
    model.setRows(rowsOf());
    EXPECT_EQ(changedRows, QList<int> { 4 });
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(model.data(model.index(4), SettingsRowsModel::ValueRole), QVariant(true));
}

} // namespace vx::test
