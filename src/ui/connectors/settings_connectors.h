#pragma once

#include "router/navigator.h"
#include "ui/connectors/backup_connectors.h"
#include "ui/connectors/chat_background_connector.h"
#include "ui/connectors/settings_list.h"
#include "ui/connectors/settings_view_model.h"
#include "utils/throttler.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace vx {

// The argument of the right panel's "/settings": the item whose page is shown (none: the
// store's selected key) and what to run after a change made on it.
struct SettingsParams
{
    std::optional<QString> key;
    std::function<void()> onRefresh;
};

// The rows of one settings list. A rebuild with the same rows in the same order changes only
// the rows whose data differ.
class SettingsRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its list")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        LabelRole,
        ValueRole,
        ValueTitleRole,
        AssetRole,
        HeaderRole,
        SubTitleRole,
        IsFirstRole,
        IsLastRole,
        IsSelectedRole,
        HighlightRole,
        OptionRole,
        OptionTitleRole,
        OptionCheckedRole,
        HasArrowRole,
        IsActionRole,
        SlideFromRole,
        SlideToRole,
    };
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<settings_list::Row> rows);
    const QList<settings_list::Row> &rows() const { return _rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString kindName(settings_list::RowKind kind);

private:
    QList<settings_list::Row> _rows;
};

// One settings list: the top level of the settings column, or the page of one item under
// "/settings" (its rows, the options of a SELECT item or the messages of a LIST item). Every
// change goes through UpdateSettingsAction, then to the creator's `onChanged`.
class SettingsListConnector : public vx::SettingsConnector
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(vx::SettingsRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool isTopLevel READ isTopLevel CONSTANT)
    // "rows", "options" or "messages".
    Q_PROPERTY(QString pageKind READ pageKind NOTIFY viewModelChanged)
    // The page shows an item (inset by 5% of the window on each side).
    Q_PROPERTY(bool showsItem READ showsItem NOTIFY viewModelChanged)
    Q_PROPERTY(QString filter READ filter NOTIFY viewModelChanged)
    Q_PROPERTY(QStringList optionTitles READ optionTitles NOTIFY viewModelChanged)
    Q_PROPERTY(QString valueTitle READ valueTitle NOTIFY viewModelChanged)
    Q_PROPERTY(QStringList entries READ entries NOTIFY viewModelChanged)
    Q_PROPERTY(bool canAddEntry READ canAddEntry NOTIFY viewModelChanged)
    // An entry's index, -1 the add row, -2 the default row; `editing` false: none.
    Q_PROPERTY(int editingPosition READ editingPosition NOTIFY editingChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    // The text the edit field starts with.
    Q_PROPERTY(QString editText READ editText NOTIFY editingChanged)
public:
    struct Inputs
    {
        // The page's item; none: the store's selected key (never for the top level).
        std::optional<QString> key;
        bool isTopLevel = false;
        std::function<void()> onChanged;
        // Only the top level selects.
        std::function<void(QString)> onSelect;
    };
    SettingsListConnector(AppStore *store, std::shared_ptr<SettingsUpdater> updater,
                          QPointer<Navigator> nested, Inputs inputs, QObject *parent = nullptr);

    SettingsRowsModel *rows() const { return _rows; }
    bool isTopLevel() const { return _inputs.isTopLevel; }
    QString pageKind() const;
    bool showsItem() const;
    QString filter() const { return viewModel().settings.searchFilter.value_or(QString()); }
    QStringList optionTitles() const;
    QString valueTitle() const;
    QStringList entries() const;
    bool canAddEntry() const { return entries().size() < settings_list::kMaxListEntries; }
    int editingPosition() const { return _editing.value_or(0); }
    bool editing() const { return _editing.has_value(); }
    QString editText() const { return _editText; }
    // The item the list is about: none at the top level.
    std::optional<QString> selectedKey() const;

    // Stores a value for `key` and runs `onChanged`; false for a value no setting holds.
    Q_INVOKABLE bool changeItem(const QString &key, const QVariant &value);
    Q_INVOKABLE void tapNode(const QString &key);
    Q_INVOKABLE void toggleCheck(const QString &key);
    // The slider's stop nearest to `x`, and its label (the whole number).
    Q_INVOKABLE double snap(const QString &key, double x) const;
    Q_INVOKABLE QString snapLabel(const QString &key, double x) const;
    Q_INVOKABLE void releaseSlider(const QString &key, double x);
    // The keyboard's step of a slider: the stop after (`direction` > 0) or before the stop
    // nearest to `x`; that stop itself at either end.
    Q_INVOKABLE double stepSlider(const QString &key, double x, int direction) const;
    // A radio option: stores it unless it is the stored one.
    Q_INVOKABLE void chooseRadio(const QString &key, int option);
    // The colour chooser: a group's colours as {stored, start, end}; the group and position of
    // the stored colour ([] for none); a tap on a colour.
    Q_INVOKABLE QVariantList colorGroup(int group) const;
    Q_INVOKABLE QVariantList colorSelection(const QString &key) const;
    Q_INVOKABLE void chooseColor(const QString &key, int group, int position);
    // The option page: the title at `index` of the shown titles; closes the page.
    Q_INVOKABLE void chooseOption(int index);
    // The message page.
    Q_INVOKABLE void toggleEditing(int position);
    Q_INVOKABLE void stopEditing();
    Q_INVOKABLE void commitEditing(const QString &text);
    Q_INVOKABLE void deleteEntry(int index);
    // Puts `text` on the clipboard with the toast "Copied to clipboard".
    Q_INVOKABLE void copyText(const QString &text) const;
    // Pops the right panel's page.
    Q_INVOKABLE void close();
    // The connectors of the two rows of their own, owned by the row's item.
    Q_INVOKABLE vx::BackupDateConnector *makeBackupRow(QObject *owner) const;
    Q_INVOKABLE vx::ChatBackgroundConnector *makeChatBackgroundRow(QObject *owner) const;

Q_SIGNALS:
    void editingChanged();

private:
    const SettingsItemState *pageItem() const;
    void rebuildRows();
    void filterChanged(QString previousSelected);

    QPointer<Navigator> _nested;
    Inputs _inputs;
    SettingsRowsModel *_rows = nullptr;
    std::optional<int> _editing;
    QString _editText;
    QString _lastFilter;
    QString _lastSelectedKey;
    // Debounces the reaction to a changed filter.
    Throttler _filterReaction { std::chrono::milliseconds(100) };
};

struct EmbeddedProfileViewModel
{
    UserState user;
    bool operator==(const EmbeddedProfileViewModel &) const = default;
};

// The own-profile card at the head of the settings column.
class EmbeddedProfileConnector : public VX_CONNECTOR(EmbeddedProfileViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString alias READ alias NOTIFY viewModelChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY viewModelChanged)
    Q_PROPERTY(QColor color READ color NOTIFY viewModelChanged)
    Q_PROPERTY(QString shownId READ shownId NOTIFY viewModelChanged)
    Q_PROPERTY(QByteArray avatar READ avatar NOTIFY viewModelChanged)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY viewModelChanged)
public:
    EmbeddedProfileConnector(AppStore *store, QPointer<Navigator> nested,
                             QObject *parent = nullptr);

    QString alias() const { return viewModel().user.alias; }
    QString initials() const;
    QColor color() const;
    // The personal id, else the server id.
    QString shownId() const;
    QByteArray avatar() const;
    bool hasAvatar() const { return !avatar().isEmpty(); }

    Q_INVOKABLE void copyId() const;
    // Pushes "/editProfile" unless it is on top already.
    Q_INVOKABLE void openProfileEditor();

protected:
    EmbeddedProfileViewModel factory(const AppState &state) const override
    {
        return { state.user };
    }

private:
    QPointer<Navigator> _nested;
};

struct SettingsTopLevelViewModel
{
    bool operator==(const SettingsTopLevelViewModel &) const = default;
};

// The settings column of the left panel: the own-profile card, the search field and the top
// level of the tree. A typed search text reaches the store 300 ms after typing pauses; leaving
// the column clears the filter and selects "advancedSettings" again.
class SettingsTopLevelConnector : public VX_CONNECTOR(SettingsTopLevelViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(vx::SettingsListConnector *list READ list CONSTANT)
    Q_PROPERTY(vx::EmbeddedProfileConnector *profile READ profile CONSTANT)
    Q_PROPERTY(int maxSearchLength READ maxSearchLength CONSTANT)
public:
    SettingsTopLevelConnector(AppStore *store, std::shared_ptr<SettingsUpdater> updater,
                              QPointer<Navigator> nested, QObject *parent = nullptr);
    ~SettingsTopLevelConnector() override;

    SettingsListConnector *list() const { return _list; }
    EmbeddedProfileConnector *profile() const { return _profile; }
    int maxSearchLength() const { return settings_list::kMaxFilterLength; }

    Q_INVOKABLE void typeSearch(const QString &text);
    Q_INVOKABLE void setSearchFilter(const QString &filter);
    Q_INVOKABLE void selectKey(const QString &key);

protected:
    SettingsTopLevelViewModel factory(const AppState &) const override { return {}; }

private:
    SettingsListConnector *_list = nullptr;
    EmbeddedProfileConnector *_profile = nullptr;
    QString _typedFilter;
    Throttler _debounce { std::chrono::milliseconds(300) };
};

} // namespace vx
