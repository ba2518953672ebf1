#pragma once

#include "redux/reducer.h"

#include <QString>

#include <optional>

namespace vx {

// The 18 primary colours of the themes (RGB), in their order: a colour's index is its colour
// position in the theme index.
const QList<quint32> &primaryColors();
// The colour position of an opaque colour value; none for a colour outside the palette.
std::optional<int> primaryColorPosition(qint64 value);

// Changes one setting: runs its pre-hook (which may open a screen or a dialog instead of
// storing), merges {key: value} into the row "settings", updates the settings slice and runs
// the post-hook. A value of the wrong type for a key whose hook reads it is refused (logged,
// nothing stored); a "primaryColor" outside the palette is ignored with a log line.
struct UpdateSettingsAction : Action
{
    QString key;
    Json value;
    bool skipPreHook = false;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Gives every settings item the titles of a language; a title it lacks stays as it was.
struct UpdateSettingsLocaleAction : Action
{
    QString languageCode;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Stores the access code as a salted hash (none: removes it) and its use flag.
struct UpdateAccessCodeAction : Action
{
    std::optional<QString> code;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The same for the parental-control code.
struct UpdateParentControlCodeAction : Action
{
    std::optional<QString> code;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Puts the smiley just used in front of "_lastUsedSmiles" (entries without digits are dropped).
struct AddLastUsedSmileAction : Action
{
    QString code;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
