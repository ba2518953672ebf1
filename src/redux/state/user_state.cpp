/*
 * Makes changed copies of the account state and finds sticker packs by id.
 */
#include "redux/state/user_state.h"

namespace vx {

UserState UserState::setAvatar(std::optional<QByteArray> bytes, QString id) const
{
    UserState next = *this;
    next.avatar = std::move(bytes);
    next.avatarId = std::move(id);
    return next;
}

const StickerPackState *UserState::stickerPack(const QString &packId) const
{
    for (const auto &[id, pack] : stickerPacks) {
        // The pointer leads into `stickerPacks` and must not outlive a change to that list.
        if (id == packId)
            return &pack;
    }
    return nullptr;
}

} // namespace vx
