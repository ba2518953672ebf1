/*
 * Turns a post's media map into a list of files and starts a load for each one that has no local
 * copy. reduce() waits for none of these loads and returns no new state; the callback given in the
 * parameters is run from onSuccessHandler.
 */
#include "actions/media/post_media_content_action.h"

#include <QFileInfo>

namespace vx {

QList<MediaFile> getPostMedia(const PostState &post)
{
    const OrderedMap<MediaFile> &media = *post.media;
    QList<MediaFile> files;
    if (media.isEmpty())
        return files;
    // The first value decides for the whole map: if it has no id and its key is "a1", its file
    // gets the id "a1" and each later file gets its own key.
    const bool withIds = !media.begin()->second.id.isEmpty();
    for (const auto &[key, value] : media) {
        if (withIds) {
            files.append(value);
            continue;
        }
        MediaFile file;
        file.id = key;
        file.name = value.name;
        file.mediaType = value.mediaType;
        file.blurHash = value.blurHash;
        file.aspectRatio = value.aspectRatio;
        files.append(std::move(file));
    }
    return files;
}

LoadPostMediaContentAction::LoadPostMediaContentAction(Params params)
    : _post(std::move(params.post))
    , _onMediaLoaded(std::move(params.onMediaLoaded))
{
}

QCoro::Task<std::optional<AppState>> LoadPostMediaContentAction::reduce()
{
    for (const MediaFile &file : getPostMedia(_post)) {
        // The local file comes first: a post already cached asks for nothing.
        if (mediaCacheDirs().contains(file.mediaType)) {
            // Without a known path, or with a path where no file exists, the file is loaded.
            const std::optional<QString> path = mediaCachePath(file, false, false);
            if (path && QFileInfo::exists(*path))
                continue;
        }
        loaderOf(file.mediaType)(file);
    }
    co_return std::nullopt;
}

QCoro::Task<> LoadPostMediaContentAction::onSuccessHandler(QString)
{
    if (_onMediaLoaded)
        _onMediaLoaded();
    co_return;
}

} // namespace vx
