#pragma once

#include "redux/state/settings_state.h"
#include "redux/state/user_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vx {

using SettingsItems = QList<std::pair<QString, SettingsItemState>>;

// The settings tree asset.
inline const QString kSettingsAsset = QStringLiteral("assets/settings/settings.json");

// The settings slice of a start: every item of the tree in its order, the stored value laid over
// the default where the row "settings" has one (stored keys the tree lacks are dropped), titled
// in the language of the item "language" (none: `localeLanguage`), which also becomes that
// item's value; "currentPersonalId" shows the personal id. A value of the wrong shape for its
// member is left out, never a crash.
SettingsItems buildSettingsItems(const Json &tree, const Json &stored, const Json &titles,
                                 const QString &language, const std::optional<QString> &personalId);
// The language a start titles the settings in: the stored or default "language", else
// `localeLanguage`.
QString settingsLanguage(const Json &tree, const Json &stored, const QString &localeLanguage);
// Reads the tree asset and the titles, and loads the catalogue of the language (not awaited).
QCoro::Task<SettingsItems> loadSettingsItems(Json stored, QString localeLanguage,
                                             std::optional<QString> personalId);

// The ids to highlight: the fixed ones (fixedHighlightIds) without an entry in the row "highlight",
// then those of `newInVersion` whose entry differs from `version`.
QStringList buildHighlightIds(const Json &row, const QStringList &newInVersion,
                              const QString &version);

// The sticker packs of the row "stickers" (pack id → {"leadSticker", "stickers"}).
QList<std::pair<QString, StickerPackState>> stickerPacksFromRow(const Json &row);

} // namespace vx
