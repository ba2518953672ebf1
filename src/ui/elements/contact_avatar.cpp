/*
 * Works out what the avatar of one contact shows: the picture's path, its thumbnail, the initials,
 * the colour and the tiles of a group. The constructor and update() both run updateImagePath(),
 * which settles the stage and then calls updateThumbnail(). Two answers may come later, one from
 * the request and one from the making of the thumbnail. Both carry the generation they started
 * with, are dropped once a newer update has raised it, and emit changed() themselves when they are
 * taken.
 */
#include "ui/elements/contact_avatar.h"

#include "app_context/app_context_holder.h"
#include "context/avatar_files.h"
#include "format/text_utils.h"
#include "model/contact_color.h"
#include "ui/elements/avatar_rules.h"

#include <QColor>
#include <QFile>
#include <QPointer>
#include <QVariantMap>

namespace vx {

namespace {

// An id that is not a string comes out empty, which pathOf() and updateThumbnail() take as no
// avatar.
QString avatarIdOf(const ContactState &contact)
{
    const auto id = contact.getInfoOrDefault("avatarId");
    return id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString();
}

} // namespace

ContactAvatarState::ContactAvatarState(std::shared_ptr<AppContextHolder> context,
                                       ContactAvatarInputs inputs, Request request, QObject *parent)
    : QObject(parent)
    , _context(std::move(context))
    , _inputs(std::move(inputs))
    , _request(std::move(request))
{
    updateImagePath();
}

void ContactAvatarState::update(ContactAvatarInputs inputs)
{
    _inputs = std::move(inputs);
    updateImagePath();
    Q_EMIT changed();
}

std::optional<QString> ContactAvatarState::pathOf(const QString &avatarId) const
{
    if (avatarId.isEmpty() || !_context || !_context->hasSystemPaths())
        return std::nullopt;
    return avatarFilePath(*_context, avatarId);
}

void ContactAvatarState::updateImagePath()
{
    // Raised before anything else, so that answers still under way for earlier inputs no longer
    // match.
    const quint64 generation = ++_generation;
    const std::optional<QString> path = pathOf(avatarIdOf(_inputs.contact));
    if (!path) {
        _imagePath.reset();
        _stage = Stage::None;
    } else if (QFile::exists(*path)) {
        _imagePath = path;
        _stage = Stage::Set;
    } else if (_request) {
        // The previous picture stays until the connector answers.
        _stage = Stage::Waiting;
        // The answer may come after this object is gone or after a newer update: the QPointer
        // catches the first case, the generation the second.
        QPointer<ContactAvatarState> self(this);
        const QString serverId = _inputs.contact.serverId;
        _request([self, generation, serverId, path = *path](QStringList written) {
            if (!self || generation != self->_generation)
                return;
            if (written.contains(serverId)) {
                self->_imagePath = path;
                self->_stage = Stage::Set;
            } else {
                self->_imagePath.reset();
                self->_stage = Stage::None;
            }
            // The file may be there only now, so the thumbnail is looked for again.
            self->updateThumbnail();
            Q_EMIT self->changed();
        });
    }
    updateThumbnail();
}

void ContactAvatarState::updateThumbnail()
{
    // Cleared first, so that an early return below leaves no path of an earlier picture.
    _thumbnailPath.clear();
    // An id given in the inputs wins over the contact's own here, while updateImagePath() goes by
    // the contact's alone.
    const QString avatarId = _inputs.avatarId.value_or(avatarIdOf(_inputs.contact));
    if (avatarId.isEmpty() || _inputs.size > avatar_rules::kThumbnailLimit || !_context
        || !_context->hasSystemPaths())
        return;
    QByteArray bytes = imageBytes();
    if (bytes.isEmpty() && _imagePath) {
        QFile file(*_imagePath);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    if (bytes.isEmpty())
        return;
    // A thumbnail already made is taken without a signal from here: update() and the request's
    // answer emit changed() after this returns.
    if (const auto name = getAvatarThumbName(*_context, avatarId, bytes.size());
        name && QFile::exists(*name)) {
        _thumbnailPath = *name;
        return;
    }
    // Made off the event loop, once per avatar id and byte count.
    QPointer<ContactAvatarState> self(this);
    const quint64 generation = _generation;
    // The lambda captures nothing, because the closure is gone once this statement ends while the
    // coroutine may still be suspended. Parameters live in the coroutine's frame, so the context
    // and the bytes last until it finishes.
    [](QPointer<ContactAvatarState> self, quint64 generation,
       std::shared_ptr<AppContextHolder> context, QString avatarId,
       QByteArray bytes) -> QCoro::Task<> {
        const std::optional<QString> thumb
            = co_await getAvatarThumb(*context, std::move(avatarId), std::move(bytes));
        if (!self || generation != self->_generation || !thumb)
            co_return;
        self->_thumbnailPath = *thumb;
        Q_EMIT self->changed();
    }(self, generation, _context, avatarId, bytes);
}

QString ContactAvatarState::initials() const
{
    return getCollapsedAlias(_inputs.contact.alias);
}

QColor ContactAvatarState::color() const
{
    return QColor::fromRgba(
        _inputs.contact.color.value_or(randomContactColor(_inputs.contact.serverId)));
}

QVariantList ContactAvatarState::members() const
{
    QVariantList result;
    // Only the first kMaxTiles members become tiles; memberCount() still tells the full number.
    for (const ContactState &member : _inputs.members.mid(0, avatar_rules::kMaxTiles)) {
        const QString avatarId = avatarIdOf(member);
        const QByteArray bytes = member.avatar.value_or(QByteArray());
        QVariantMap tile;
        tile.insert(QStringLiteral("color"),
                    member.color ? QColor::fromRgba(*member.color) : QColor(Qt::transparent));
        tile.insert(QStringLiteral("initials"), member.collapsedAlias());
        tile.insert(QStringLiteral("filePath"), pathOf(avatarId).value_or(QString()));
        tile.insert(QStringLiteral("bytes"), bytes);
        tile.insert(QStringLiteral("picture"), !bytes.isEmpty() || !avatarId.isEmpty());
        result << tile;
    }
    return result;
}

QString ContactAvatarState::memberType() const
{
    return _inputs.memberType ? enumText(*_inputs.memberType) : QString();
}

} // namespace vx
