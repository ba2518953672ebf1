#pragma once

#include "redux/state_accessor.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// Reducers of the own account, the app-wide values and the highlights: each changes one or two
// fields of one slice.

// Declares a reducer class with the given constructor and members.
#define VX_REDUCER(Name)                                                                           \
    class Name : public Reducer                                                                    \
    {                                                                                              \
    public:                                                                                        \
        std::optional<AppState> reduce() override;

#define VX_REDUCER_END                                                                             \
    }                                                                                              \
    ;

VX_REDUCER(SetUserReducer)
explicit SetUserReducer(UserState user)
    : _user(std::move(user))
{
}

private:
UserState _user;
VX_REDUCER_END

VX_REDUCER(UpdateUserAliasReducer)
explicit UpdateUserAliasReducer(QString alias)
    : _alias(std::move(alias))
{
}

private:
QString _alias;
VX_REDUCER_END

VX_REDUCER(UpdatePersonalIdReducer)
explicit UpdatePersonalIdReducer(std::optional<QString> personalId)
    : _personalId(std::move(personalId))
{
}

private:
std::optional<QString> _personalId;
VX_REDUCER_END

VX_REDUCER(UpdateAvatarReducer)
UpdateAvatarReducer(std::optional<QByteArray> avatar, QString avatarId)
    : _avatar(std::move(avatar))
    , _avatarId(std::move(avatarId))
{
}

private:
std::optional<QByteArray> _avatar;
QString _avatarId;
VX_REDUCER_END

VX_REDUCER(UpdateStickersReducer)
explicit UpdateStickersReducer(QList<std::pair<QString, StickerPackState>> packs)
    : _packs(std::move(packs))
{
}

private:
QList<std::pair<QString, StickerPackState>> _packs;
VX_REDUCER_END

// Adds the ids not yet in the pack (a new pack leads with its first id); an empty list for a new
// pack changes nothing.
VX_REDUCER(AddStickersReducer)
AddStickersReducer(QString packId, QStringList stickers)
    : _packId(std::move(packId))
    , _stickers(std::move(stickers))
{
}

private:
QString _packId;
QStringList _stickers;
VX_REDUCER_END

VX_REDUCER(SetLastBackupDateReducer)
explicit SetLastBackupDateReducer(std::optional<QDateTime> date)
    : _date(std::move(date))
{
}

private:
std::optional<QDateTime> _date;
VX_REDUCER_END

VX_REDUCER(SetBackupInProgressReducer)
explicit SetBackupInProgressReducer(bool inProgress)
    : _inProgress(inProgress)
{
}

private:
bool _inProgress;
VX_REDUCER_END

VX_REDUCER(SetConnectionStatusReducer)
explicit SetConnectionStatusReducer(ConnectionStatus status)
    : _status(status)
{
}

private:
ConnectionStatus _status;
VX_REDUCER_END

VX_REDUCER(SetSuspendingStatusReducer)
explicit SetSuspendingStatusReducer(bool isSuspended)
    : _isSuspended(isSuspended)
{
}

private:
bool _isSuspended;
VX_REDUCER_END

// Plays only when both the id and the path are given.
VX_REDUCER(StartPlayerReducer)
StartPlayerReducer(QString audioId, QString audioPath)
    : _audioId(std::move(audioId))
    , _audioPath(std::move(audioPath))
{
}

private:
QString _audioId;
QString _audioPath;
VX_REDUCER_END

VX_REDUCER(StopPlayerReducer)
VX_REDUCER_END

VX_REDUCER(PauseResumePlayerReducer)
VX_REDUCER_END

// The remote configuration as its JSON object; missing call settings take the built-in ones.
VX_REDUCER(SetConfigReducer)
explicit SetConfigReducer(std::optional<Json> config)
    : _config(std::move(config))
{
}

private:
std::optional<Json> _config;
VX_REDUCER_END

// From the map of the service row "layout"; nothing without "navPanelWidth".
VX_REDUCER(UpdateLayoutSettingsReducer)
explicit UpdateLayoutSettingsReducer(const Json &layout);

private:
std::optional<double> _navPanelWidth;
std::optional<double> _windowHeight;
std::optional<double> _windowWidth;
VX_REDUCER_END

// Makes every connector rebuild.
VX_REDUCER(IncrementForceRepaintCounter)
VX_REDUCER_END

VX_REDUCER(SetUpdateReadyReducer)
SetUpdateReadyReducer(bool isUpdateReady, bool dismissUpdates)
    : _isUpdateReady(isUpdateReady)
    , _dismissUpdates(dismissUpdates)
{
}

private:
bool _isUpdateReady;
bool _dismissUpdates;
VX_REDUCER_END

VX_REDUCER(SetGlobalSearchString)
explicit SetGlobalSearchString(QString text)
    : _text(std::move(text))
{
}

private:
QString _text;
VX_REDUCER_END

// The base of the highlight reducers.
class HighlightReducer : public Reducer
{
public:
    std::optional<AppState> reduce() final;

protected:
    virtual HighlightState reduceHighlightState() = 0;
};

class SetHighlightReducer : public HighlightReducer
{
public:
    explicit SetHighlightReducer(QStringList ids)
        : _ids(std::move(ids))
    {
    }

protected:
    HighlightState reduceHighlightState() override;

private:
    QStringList _ids;
};

class DeleteHighlightItemReducer : public HighlightReducer
{
public:
    explicit DeleteHighlightItemReducer(QString id)
        : _id(std::move(id))
    {
    }

protected:
    HighlightState reduceHighlightState() override;

private:
    QString _id;
};

} // namespace vx
