/*
 * Feeds the panel for smileys, emoji, GIFs and stickers. Two settings decide whether the smiley
 * tab exists and whether smileys are sorted by last use. The constructor finds the loader and the
 * way to write settings, connects to the store and then sorts once; smileys() later reads the
 * loader in that order. Changes go out as settings or actions, and the loader is not sorted again
 * here.
 */
#include "ui/connectors/composer_connectors.h"

#include "actions/lock/hot_keys.h"
#include "actions/settings/settings_actions.h"
#include "context/smiles_loader.h"
#include "l10n/s.h"
#include "services/services.h"
#include "ui/connectors/gif_picker.h"
#include "ui/connectors/sticker_panel.h"

#include <QQmlEngine>

namespace vx {

SmilesBarConnector::SmilesBarConnector(AppStore *store, std::function<void(QString, Json)> onChange,
                                       QObject *parent, SmilesLoader *loader)
    : Connector(store, parent)
    , _onChange(std::move(onChange))
    , _loader(loader)
{
    if (!_loader) {
        auto &registry = ServiceRegistry::instance();
        // When the loader is not ready, _loader stays null: the sort is skipped and smileys()
        // returns an empty list.
        if (registry.isReady<SmilesLoader>())
            _loader = registry.get<SmilesLoader>().get();
    }
    if (!_onChange) {
        // The lambda holds a guarded pointer, so a change made after the store is gone does
        // nothing.
        QPointer<AppStore> target(store);
        _onChange = [target](QString key, Json value) {
            if (target)
                target->dispatch(
                    UpdateSettingsAction({ .key = std::move(key), .value = std::move(value) }));
        };
    }
    // Has to precede the checks below, which read the view model.
    connectToStore();
    // The order of the smileys is taken when the bar opens.
    if (_loader && hasSmiles() && sortByLastUse()) {
        const SettingsItemState *recent
            = viewModel().settings.item(QStringLiteral("_lastUsedSmiles"));
        _loader->sort(recent ? recent->listValues() : QStringList());
    }
}

QVariantList SmilesBarConnector::smileys() const
{
    QVariantList list;
    if (!_loader || !hasSmiles())
        return list;
    for (int i = 0; i < _loader->itemsCount(); ++i) {
        const std::optional<QString> asset = _loader->getSmileAssetById(i);
        const std::optional<QString> code = _loader->getSmileCodeById(i);
        // Incomplete entries are skipped, so a position in the result may differ from the loader's
        // index.
        if (!asset || !code)
            continue;
        list << QVariantMap { { QStringLiteral("source"), QStringLiteral("qrc:/") + *asset },
                              { QStringLiteral("code"), *code } };
    }
    return list;
}

void SmilesBarConnector::smileyUsed(const QString &code)
{
    const std::optional<QString> id = SmilesLoader::getSmileRawCode(code);
    // A code that has no raw form is ignored.
    if (id && store())
        store()->dispatch(AddLastUsedSmileAction({ .code = *id }));
}

bool SmilesBarConnector::hasSmiles() const
{
    return viewModel()
        .settings.getValue<bool>(QStringLiteral("useRaderidSmiles"), false)
        .value_or(false);
}

bool SmilesBarConnector::sortByLastUse() const
{
    return viewModel()
        .settings.getValue<bool>(QStringLiteral("_sortSmilesByLastUse"), false)
        .value_or(false);
}

QStringList SmilesBarConnector::tabTitles() const
{
    QStringList titles;
    if (hasSmiles())
        titles << S::smiles();
    titles << S::emoji() << S::gifs() << S::stickers();
    return titles;
}

bool SmilesBarConnector::hasSearchIcon(int index) const
{
    // This is the GIF tab of tabTitles(): index 2 behind smileys and emoji, or 1 when the smiley
    // tab is absent. Both methods must change together.
    return index == (hasSmiles() ? 2 : 1);
}

void SmilesBarConnector::toggleSort()
{
    _onChange(QStringLiteral("_sortSmilesByLastUse"), Json(!sortByLastUse()));
}

StickersListConnector *SmilesBarConnector::makeStickersList(QObject *owner)
{
    auto *made
        = new StickersListConnector(store(), dispatchingStickerCallbacks(store()), {}, owner);
    // Keeps the QML engine from taking ownership and garbage-collecting the object while C++ still
    // uses it.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    return made;
}

GifsSearchState *SmilesBarConnector::makeGifs(bool withSearch, QObject *owner)
{
    auto *made = new GifsSearchState(store(), withSearch, {}, owner);
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    return made;
}

void SmilesBarConnector::setExpanded(bool expanded)
{
    // Hot keys are off while the panel is expanded, so each expansion needs a matching collapse to
    // register them again. Without the service nothing happens.
    const auto keys = optionalService<HotKeys>();
    if (!keys)
        return;
    if (expanded)
        keys->unregisterHotKeys();
    else
        keys->registerHotkeys();
}

} // namespace vx
