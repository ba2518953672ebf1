/*
 * Turns the settings state of the store into list rows, and turns taps, slider moves, edits and
 * typed searches into stored values, dispatches and page pushes. SettingsTopLevelConnector makes a
 * top-level SettingsListConnector and the profile card, while a pushed "/settings" page is a list
 * about one item. A changed view model makes a list rebuild its rows, and SettingsRowsModel then
 * works out how little it has to tell the view. Values go back through changeItem(). The selected
 * key and the search text live in the store, so the column and a page opened without a key follow
 * the same selection. The navigator is held weakly and may be null, so it is tested before use.
 */
#include "ui/connectors/settings_connectors.h"

#include "db/db_provider.h"
#include "format/text_utils.h"
#include "l10n/s.h"
#include "redux/reducers/settings_reducers.h"
#include "redux/state/contact_state.h"
#include "redux/state/settings_slider.h"
#include "services/services.h"
#include "ui/connectors/backup_connectors.h"
#include "ui/connectors/chat_background_connector.h"
#include "ui/connectors/profile_frame.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWindow>

namespace vx {

using settings_list::Row;
using settings_list::RowKind;

namespace {

// Used both to push the page and to recognise it on top of the navigator. If the two names
// differed, filterChanged() and tapNode() would push the page again over itself.
const QString kSettingsRoute = QStringLiteral("/settings");
const QString kTopSettingsKey = QStringLiteral("advancedSettings");

// The one source of role values: data() hands them to the view and setRows() compares old and new
// rows with them, so a change is announced exactly when the view would read something else.
QVariant rowData(const Row &row, int role)
{
    const SettingsItemState &item = row.item;
    switch (role) {
    case SettingsRowsModel::KeyRole:
        return item.key;
    case SettingsRowsModel::KindRole:
        return SettingsRowsModel::kindName(row.kind);
    case SettingsRowsModel::LabelRole:
        return settings_list::label(item);
    case SettingsRowsModel::ValueRole:
        return settingToVariant(item.value);
    case SettingsRowsModel::ValueTitleRole:
        return item.type == ItemType::SELECT ? item.getValueTitle().value_or(QString()) : QString();
    case SettingsRowsModel::AssetRole:
        return item.asset.value_or(QString());
    case SettingsRowsModel::HeaderRole:
        return item.header.value_or(QString());
    case SettingsRowsModel::SubTitleRole:
        return item.subTitle.value_or(QString());
    case SettingsRowsModel::IsFirstRole:
        return row.isFirst;
    case SettingsRowsModel::IsLastRole:
        return row.isLast;
    case SettingsRowsModel::IsSelectedRole:
        return row.isSelected;
    case SettingsRowsModel::HighlightRole:
        return row.highlight;
    case SettingsRowsModel::OptionRole:
        return row.option;
    case SettingsRowsModel::OptionTitleRole:
        // A row that stands for no option, an item without titles and an index past the titles all
        // give an empty string.
        return row.option >= 0 && item.valuesTitles && row.option < item.valuesTitles->size()
            ? item.valuesTitles->at(row.option)
            : QString();
    case SettingsRowsModel::OptionCheckedRole: {
        // Only a numeric value can be checked against an option; a string or boolean value leaves
        // every option unchecked.
        if (row.option < 0 || row.option >= item.keys.size() || !item.value.is_number())
            return false;
        bool ok = false;
        // Keys are text and the value may be stored as an integer or a floating number, so both
        // are compared as doubles. With keys "1", "2", "5" and a stored 5, the row of option 2 is
        // checked; a key that is no number never matches.
        const double option = item.keys.at(row.option).toDouble(&ok);
        return ok && option == item.value.get<double>();
    }
    case SettingsRowsModel::HasArrowRole:
        return row.kind == RowKind::Node && item.type != ItemType::ACTION;
    case SettingsRowsModel::IsActionRole:
        return item.type == ItemType::ACTION;
    case SettingsRowsModel::SlideFromRole:
        // The range is taken from the first and last key, so the keys have to be in ascending
        // order for a usable slider. No keys give 0 to 0.
        return item.keys.isEmpty() ? 0.0 : item.keys.first().toDouble();
    case SettingsRowsModel::SlideToRole:
        return item.keys.isEmpty() ? 0.0 : item.keys.last().toDouble();
    }
    return {};
}

} // namespace

QString SettingsRowsModel::kindName(RowKind kind)
{
    switch (kind) {
    case RowKind::Node:
        return QStringLiteral("node");
    case RowKind::Header:
        return QStringLiteral("header");
    case RowKind::Subtitle:
        return QStringLiteral("subtitle");
    case RowKind::Check:
        return QStringLiteral("check");
    case RowKind::Slide:
        return QStringLiteral("slide");
    case RowKind::Text:
        return QStringLiteral("text");
    case RowKind::Color:
        return QStringLiteral("color");
    case RowKind::RadioOption:
        return QStringLiteral("radio");
    case RowKind::Leaf:
        return QStringLiteral("leaf");
    case RowKind::BackupDelete:
        return QStringLiteral("backupDelete");
    case RowKind::ChatBackground:
        return QStringLiteral("chatBackground");
    }
    // Reached only by a value outside the cases above; a new kind needs its own case or it is
    // drawn as a leaf.
    return QStringLiteral("leaf");
}

void SettingsRowsModel::setRows(QList<Row> rows)
{
    // Rows are matched by position: the same ids in another order count as a different list and
    // lead to a reset.
    bool sameIds = rows.size() == _rows.size();
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].id() == _rows[i].id();
    if (!sameIds) {
        // A settings list holds a few dozen rows; a new set of rows is a new list.
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == _rows[i])
            continue;
        QList<int> changed;
        // Walks the enum as a range, so a role has to stay between KeyRole and SlideToRole to be
        // compared; one added after SlideToRole would never be announced.
        for (int role = KeyRole; role <= SlideToRole; ++role) {
            if (rowData(rows[i], role) != rowData(_rows[i], role))
                changed.append(role);
        }
        // The new row is stored after the comparison, which still needs the old one, and before
        // the signal, because a view may read data() while handling it. A row that differs in no
        // role is stored silently.
        _rows[i] = std::move(rows[i]);
        if (!changed.isEmpty())
            Q_EMIT dataChanged(index(int(i)), index(int(i)), changed);
    }
}

int SettingsRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant SettingsRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return rowData(_rows.at(index.row()), role);
}

QHash<int, QByteArray> SettingsRowsModel::roleNames() const
{
    // These names are what QML delegates bind to. A new role needs an entry here as well as a case
    // in rowData().
    return {
        { KeyRole, "key" },
        { KindRole, "kind" },
        { LabelRole, "label" },
        { ValueRole, "value" },
        { ValueTitleRole, "valueTitle" },
        { AssetRole, "asset" },
        { HeaderRole, "header" },
        { SubTitleRole, "subTitle" },
        { IsFirstRole, "isFirst" },
        { IsLastRole, "isLast" },
        { IsSelectedRole, "isSelected" },
        { HighlightRole, "highlight" },
        { OptionRole, "option" },
        { OptionTitleRole, "optionTitle" },
        { OptionCheckedRole, "optionChecked" },
        { HasArrowRole, "hasArrow" },
        { IsActionRole, "isAction" },
        { SlideFromRole, "slideFrom" },
        { SlideToRole, "slideTo" },
    };
}

SettingsListConnector::SettingsListConnector(AppStore *store,
                                             std::shared_ptr<SettingsUpdater> updater,
                                             QPointer<Navigator> nested, Inputs inputs,
                                             QObject *parent)
    : SettingsConnector(store, std::move(updater), parent)
    , _nested(std::move(nested))
    , _inputs(std::move(inputs))
    , _rows(new SettingsRowsModel(this))
{
    // The top level is about no single item, so a key passed along with isTopLevel is dropped.
    if (_inputs.isTopLevel)
        _inputs.key.reset();
    // Records the starting filter and selection, so that the first view model change is compared
    // with what the first rows were built from.
    _lastFilter = filter();
    _lastSelectedKey = viewModel().settings.selectedKey;
    rebuildRows();
    connect(this, &ConnectorBase::viewModelChanged, this, [this] {
        // The selection is read before it is overwritten: filterChanged() needs the key that was
        // selected before this change. The rows follow at once, while the reaction to a new filter
        // waits.
        const QString previous = _lastSelectedKey;
        _lastSelectedKey = viewModel().settings.selectedKey;
        rebuildRows();
        if (filter() != _lastFilter) {
            _lastFilter = filter();
            filterChanged(previous);
        }
    });
}

std::optional<QString> SettingsListConnector::selectedKey() const
{
    // None here makes pageItem() null, which in turn gives the top level the page kind "rows" and
    // no options or entries.
    if (_inputs.isTopLevel)
        return std::nullopt;
    return _inputs.key ? _inputs.key : std::optional(viewModel().settings.selectedKey);
}

const SettingsItemState *SettingsListConnector::pageItem() const
{
    // Null for the top level and for a key the settings do not hold. Callers that go on to change
    // the store copy what they still need from the item first.
    const std::optional<QString> key = selectedKey();
    return key ? viewModel().settings.item(*key) : nullptr;
}

QString SettingsListConnector::pageKind() const
{
    const SettingsItemState *item = pageItem();
    if (item && item->type == ItemType::SELECT)
        return QStringLiteral("options");
    if (item && item->type == ItemType::LIST)
        return QStringLiteral("messages");
    return QStringLiteral("rows");
}

bool SettingsListConnector::showsItem() const
{
    return pageItem() != nullptr;
}

QStringList SettingsListConnector::optionTitles() const
{
    const SettingsItemState *item = pageItem();
    return item ? settings_list::optionTitles(*item, filter()) : QStringList();
}

QString SettingsListConnector::valueTitle() const
{
    const SettingsItemState *item = pageItem();
    return item ? item->getValueTitle().value_or(QString()) : QString();
}

QStringList SettingsListConnector::entries() const
{
    const SettingsItemState *item = pageItem();
    return item ? item->listValues() : QStringList();
}

void SettingsListConnector::rebuildRows()
{
    const SettingsState &settings = viewModel().settings;
    // First the keys that pass the filter, then their rows. This runs on each view model change;
    // setRows() keeps a rebuild without differences from reaching the view.
    const QStringList keys
        = settings_list::visibleItemsKeys(settings, selectedKey(), filter(), _inputs.isTopLevel);
    _rows->setRows(settings_list::generateItems(settings, keys, filter(), _inputs.isTopLevel));
}

// The filter changed: once it rests for 100 ms, the right panel shows the settings page and the
// top level moves its selection to the first node holding a match.
void SettingsListConnector::filterChanged(QString previousSelected)
{
    _filterReaction.waitAndRun([this, previousSelected] {
        // The keys are worked out when the wait is over, with the filter of that moment, so only
        // the final text counts. No match leaves page and selection as they are.
        const QStringList keys = settings_list::visibleItemsKeys(
            viewModel().settings, selectedKey(), filter(), _inputs.isTopLevel);
        if (keys.isEmpty())
            return;
        // Pushed without a key, so the page shows the store's selected key and follows the
        // selection made just below.
        if (_nested && (!_nested->top() || _nested->top()->name != kSettingsRoute))
            _nested->pushNamed(kSettingsRoute, SettingsParams { .onRefresh = _inputs.onChanged });
        // A selection that still matches is kept. With "a" selected and "b", "c" left by the
        // filter, "b" becomes selected; with "a", "c" left, nothing moves.
        if (_inputs.onSelect && !keys.contains(previousSelected))
            _inputs.onSelect(keys.first());
    });
}

bool SettingsListConnector::changeItem(const QString &key, const QVariant &value)
{
    // `onChanged` runs whether or not the value was accepted; the result tells the caller which it
    // was.
    const bool changed = change(key, value);
    if (_inputs.onChanged)
        _inputs.onChanged();
    return changed;
}

// Works in a fixed order: pop back to the base page for a top-level row, open the page or store
// the value the type asks for, then select the key and run `onChanged`.
void SettingsListConnector::tapNode(const QString &key)
{
    const SettingsItemState *found = viewModel().settings.item(key);
    if (!found)
        return;
    // A copy, because the pops, pushes and changes below may replace the view model that the
    // pointer was taken from.
    const SettingsItemState item = *found;
    const ItemType type = item.type.value_or(ItemType::NODE);
    if (_nested && !item.parentKey) {
        // A top-level row starts from the conversation (or the idle screen).
        while (_nested->depth() > 1 && _nested->top()->name != QLatin1String("/idleScreen")
               && _nested->top()->name != QLatin1String("/conversation"))
            _nested->pop();
    }
    // Read after the pops above, so the checks below see the page that a new one would cover.
    const Route *top = _nested ? _nested->top() : nullptr;
    const auto pushSettings = [this](SettingsParams params) {
        if (_nested)
            _nested->pushNamed(kSettingsRoute, std::move(params));
    };
    if (type == ItemType::LINK || type == ItemType::ACTION) {
        if (item.hasPath()) {
            if (_nested && (!top || top->name != *item.path))
                _nested->pushNamed(*item.path);
        } else {
            // An entry without a path is triggered by storing true. It returns here because
            // changeItem() has already run `onChanged`, and such a row is not selected.
            changeItem(key, true);
            return;
        }
    } else if (type == ItemType::SELECT || type == ItemType::LIST) {
        pushSettings({ .key = key, .onRefresh = _inputs.onChanged });
    } else if (type == ItemType::NODE) {
        // The pointer form of any_cast gives null instead of throwing when the route carries an
        // argument of another type.
        const SettingsParams *shown = top && top->name == kSettingsRoute
            ? std::any_cast<SettingsParams>(&top->argument)
            : nullptr;
        // A page pushed without a key shows the selected key. With "a" selected, tapping "a" finds
        // it already shown, while tapping "b" pushes a page.
        const QString shownKey
            = shown && shown->key ? *shown->key : viewModel().settings.selectedKey;
        const bool alreadyShown
            = (shown && shownKey == key) || (item.hasPath() && top && top->name == *item.path);
        if (!alreadyShown) {
            // A node below the top level opens its own page; a top-level one the store's
            // selected key, which the selection below sets.
            pushSettings({ .key = item.parentKey ? std::optional(key) : std::nullopt,
                           .onRefresh = _inputs.onChanged });
        }
    }
    // Comes after the push, so the selection is already in place for the next tap even when the
    // page was shown before. Types that open no page reach this point too.
    if (_inputs.onSelect)
        _inputs.onSelect(key);
    if (_inputs.onChanged)
        _inputs.onChanged();
}

void SettingsListConnector::toggleCheck(const QString &key)
{
    const SettingsItemState *item = viewModel().settings.item(key);
    if (item)
        changeItem(key, !item->valueToBool());
}

double SettingsListConnector::snap(const QString &key, double x) const
{
    const SettingsItemState *item = viewModel().settings.item(key);
    // An unknown key leaves `x` untouched instead of moving it to a stop.
    return item ? roundToSliderPoints(*item, x) : x;
}

QString SettingsListConnector::snapLabel(const QString &key, double x) const
{
    // The cast cuts the fraction off and does not round: a stop at 2.5 is labelled "2".
    return QString::number(qint64(snap(key, x)));
}

void SettingsListConnector::releaseSlider(const QString &key, double x)
{
    // Snapping and labelling store nothing; the value reaches the store only here, already moved
    // to a stop.
    changeItem(key, snap(key, x));
}

double SettingsListConnector::stepSlider(const QString &key, double x, int direction) const
{
    const SettingsItemState *item = viewModel().settings.item(key);
    if (!item)
        return x;
    // Starts from the stop and not from the raw position, so a step always leads from stop to
    // stop.
    const double at = roundToSliderPoints(*item, x);
    std::optional<double> next;
    // Looks at all keys for the closest one on the wanted side, so their order does not matter.
    // With stops 1, 2, 5 and `x` 2.2, the start is 2: up gives 5, down gives 1. From 5 upwards
    // nothing is found and 5 stays.
    for (const QString &text : item->keys) {
        bool ok = false;
        const double stop = text.toDouble(&ok);
        if (!ok)
            continue;
        if (direction > 0 && stop > at && (!next || stop < *next))
            next = stop;
        if (direction < 0 && stop < at && (!next || stop > *next))
            next = stop;
    }
    return next.value_or(at);
}

void SettingsListConnector::chooseRadio(const QString &key, int option)
{
    const SettingsItemState *item = viewModel().settings.item(key);
    if (!item || option < 0 || option >= item->keys.size())
        return;
    bool ok = false;
    // Only whole-number keys can be chosen: "1.5" fails the conversion and is ignored. The stored
    // number is compared as a double, so 3 and 3.0 are the same choice and cause no second change.
    const qint64 value = item->keys.at(option).toLongLong(&ok);
    if (!ok || (item->value.is_number() && item->value.get<double>() == double(value)))
        return;
    changeItem(key, value);
}

QVariantList SettingsListConnector::colorGroup(int group) const
{
    QVariantList colors;
    if (group < 0 || group >= settings_list::kColorGroups)
        return colors;
    for (int position = 0; position < settings_list::kColorsPerGroup; ++position) {
        const settings_list::ColorChoice choice = settings_list::colorChoice(group, position);
        colors.append(QVariantMap { { QStringLiteral("stored"), QColor::fromRgba(choice.stored) },
                                    { QStringLiteral("start"), QColor::fromRgba(choice.start) },
                                    { QStringLiteral("end"), QColor::fromRgba(choice.end) } });
    }
    return colors;
}

QVariantList SettingsListConnector::colorSelection(const QString &key) const
{
    const SettingsItemState *item = viewModel().settings.item(key);
    // A value that is not an integer has no place in the chooser, just like a colour that belongs
    // to none of its groups: both give an empty list.
    if (!item || !item->value.is_number_integer())
        return {};
    const auto selection = settings_list::colorSelection(item->value.get<qint64>());
    if (!selection)
        return {};
    return { selection->first, selection->second };
}

void SettingsListConnector::chooseColor(const QString &key, int group, int position)
{
    if (group < 0 || group >= settings_list::kColorGroups || position < 0
        || position >= settings_list::kColorsPerGroup)
        return;
    const QVariantList current = colorSelection(key);
    // An empty selection never equals a pair, so a first choice is stored; tapping the colour
    // already chosen is not.
    if (current == QVariantList { group, position })
        return;
    // Passed on as a whole number, the form colorSelection() looks for when it reads the value
    // back.
    changeItem(key, qint64(settings_list::colorChoice(group, position).stored));
}

void SettingsListConnector::chooseOption(int index)
{
    const SettingsItemState *item = pageItem();
    const QStringList titles = optionTitles();
    if (!item || index < 0 || index >= titles.size())
        return;
    // The index counts the titles shown under the current filter, not the item's keys, so the
    // value is looked up by title. If B and C are left of A, B, C, index 0 means B.
    const std::optional<Json> value = settings_list::optionValue(*item, titles.at(index));
    // Copied before the change, which may replace the item.
    const QString key = item->key;
    // This page goes, not whatever is on top after the change: a change whose pre-step opens a
    // page of its own (a backup schedule opens the backup creator) may have pushed it already.
    const quint64 pageId
        = _nested && _nested->depth() > 1 && _nested->top() ? _nested->top()->id : 0;
    // A title without a value stores nothing, yet the page still closes.
    if (value)
        changeItem(key, settingToVariant(*value));
    // An id of 0 means there was no page above the root, which must stay. The navigator is tested
    // again because the change ran in between.
    if (pageId && _nested)
        _nested->removeRoute(pageId);
}

void SettingsListConnector::toggleEditing(int position)
{
    // A second tap on the row being edited closes it and drops the typed text.
    if (_editing == position) {
        stopEditing();
        return;
    }
    _editing = position;
    const QStringList list = entries();
    // The default row starts with the built-in message. The add row and an index past the entries
    // start empty: with two entries, position 1 gives the second one and position 2 nothing.
    if (position == settings_list::kDefaultRow)
        _editText = S::busyMessageText();
    else if (position >= 0 && position < list.size())
        _editText = list.at(position);
    else
        _editText.clear();
    Q_EMIT editingChanged();
}

void SettingsListConnector::stopEditing()
{
    // Without an open edit there is nothing to announce, so repeated calls emit no signal.
    if (!_editing && _editText.isEmpty())
        return;
    _editing.reset();
    _editText.clear();
    Q_EMIT editingChanged();
}

void SettingsListConnector::commitEditing(const QString &text)
{
    const SettingsItemState *item = pageItem();
    if (item && _editing) {
        // No result from commitEntry() means there is nothing to store; editing ends either way.
        const std::optional<QStringList> next
            = settings_list::commitEntry(entries(), *_editing, text);
        if (next)
            changeItem(item->key, settings_list::entriesToJson(*next));
    }
    stopEditing();
}

void SettingsListConnector::deleteEntry(int index)
{
    const SettingsItemState *item = pageItem();
    QStringList list = entries();
    if (!item || index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    // The edited position is an index into the old list, so it must not outlive the removal: with
    // three entries and position 2 open, deleting entry 0 would leave it pointing past the end.
    stopEditing();
    changeItem(item->key, settings_list::entriesToJson(list));
}

void SettingsListConnector::copyText(const QString &text) const
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    if (store())
        store()->showToast(S::copyToClipboard());
}

void SettingsListConnector::close()
{
    // The root page stays: at depth 1 there is nothing to go back to.
    if (_nested && _nested->depth() > 1)
        _nested->pop();
}

BackupDateConnector *SettingsListConnector::makeBackupRow(QObject *owner) const
{
    return new BackupDateConnector(store(), owner);
}

ChatBackgroundConnector *SettingsListConnector::makeChatBackgroundRow(QObject *owner) const
{
    const auto database = optionalService<DBProvider>();
    // A function and not a number, so that the ratio is taken from the window as it is when asked.
    // It falls back to the first top-level window, and to 1.0 without a window or height. The cast
    // comes before the division: 1280 by 800 gives 1.6, not 1.
    const auto windowRatio = [] {
        const QWindow *window = QGuiApplication::focusWindow();
        if (!window && !QGuiApplication::topLevelWindows().isEmpty())
            window = QGuiApplication::topLevelWindows().first();
        return window && window->height() > 0 ? double(window->width()) / window->height() : 1.0;
    };
    return new ChatBackgroundConnector(store(), database ? database->directory() : QString(),
                                       optionalService<ProfileImagePicker>(), windowRatio, owner);
}

SettingsTopLevelConnector::SettingsTopLevelConnector(AppStore *store,
                                                     std::shared_ptr<SettingsUpdater> updater,
                                                     QPointer<Navigator> nested, QObject *parent)
    : Connector(store, parent)
{
    // The list does not change the selection itself: it calls back here, selectKey() dispatches,
    // and the changed view model rebuilds the rows. No `onChanged` is set, so pages opened from
    // the column get an empty `onRefresh`.
    SettingsListConnector::Inputs inputs { .isTopLevel = true, .onSelect = [this](QString key) {
                                              selectKey(key);
                                          } };
    _list = new SettingsListConnector(store, std::move(updater), nested, std::move(inputs), this);
    _profile = new EmbeddedProfileConnector(store, nested, this);
    connectToStore();
}

SettingsTopLevelConnector::~SettingsTopLevelConnector()
{
    // Leaving the settings column resets the search and the selection.
    _debounce.cancel();
    // Sent after the cancel above; a search still waiting could otherwise follow the reset and put
    // its text back.
    if (store()) {
        store()->dispatch(
            SetSettingsViewReducer({ .selectedKey = kTopSettingsKey, .searchFilter = QString() }));
    }
}

void SettingsTopLevelConnector::typeSearch(const QString &text)
{
    _typedFilter = settings_list::normalizeFilter(text);
    // Typing "a", "ab", "abc" within the wait dispatches once, with "abc", as the member is read
    // when the wait ends. The list's own 100 ms start after that, so the selection moves about 400
    // ms after the last key.
    _debounce.waitAndRun([this] { setSearchFilter(_typedFilter); });
}

void SettingsTopLevelConnector::setSearchFilter(const QString &filter)
{
    // Goes to the store without a wait and as given; normalizing is done by typeSearch()
    // beforehand.
    if (store())
        store()->dispatch(SetSettingsViewReducer({ .searchFilter = filter }));
}

void SettingsTopLevelConnector::selectKey(const QString &key)
{
    if (store())
        store()->dispatch(SetSettingsViewReducer({ .selectedKey = key }));
}

EmbeddedProfileConnector::EmbeddedProfileConnector(AppStore *store, QPointer<Navigator> nested,
                                                   QObject *parent)
    : Connector(store, parent)
    , _nested(std::move(nested))
{
    connectToStore();
}

QString EmbeddedProfileConnector::initials() const
{
    return getCollapsedAlias(viewModel().user.alias);
}

QColor EmbeddedProfileConnector::color() const
{
    const ContactState own = ContactState::fromUserState(viewModel().user);
    // The alpha byte is forced to full, as fromRgba() would take it from the value: 0x00336699
    // would be invisible and becomes 0xFF336699. Without a colour the result is an invalid QColor.
    return own.color ? QColor::fromRgba(*own.color | 0xFF000000u) : QColor();
}

QString EmbeddedProfileConnector::shownId() const
{
    const UserState &user = viewModel().user;
    // An empty personal id counts as none.
    return user.personalId && !user.personalId->isEmpty() ? *user.personalId : user.serverId;
}

QByteArray EmbeddedProfileConnector::avatar() const
{
    // An empty array stands for no picture, which is what hasAvatar() tests.
    return viewModel().user.avatar.value_or(QByteArray());
}

void EmbeddedProfileConnector::copyId() const
{
    // Copies the id the card shows, so the personal id wins over the server id here too.
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(shownId());
    if (store())
        store()->showToast(S::copyVXid());
}

void EmbeddedProfileConnector::openProfileEditor()
{
    if (!_nested || (_nested->top() && _nested->top()->name == QLatin1String("/editProfile")))
        return;
    // The editor's own argument comes with its screen; until then the own user as a contact.
    _nested->pushNamed(QStringLiteral("/editProfile"),
                       ContactState::fromUserState(viewModel().user));
}

} // namespace vx
