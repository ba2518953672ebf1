/*
 * Backs two forms: one creates a channel, the other writes a post with pictures. The text setters
 * cut the text, store it and emit changed(); create() copies the fields into an action and runs it
 * on the dispatcher. A flag (_processing for the channel, _busy for the post) is raised before the
 * dispatch to bar a second create(), and the failure callback lowers it again. Work that ends
 * later holds a weak copy of _alive and tests it before touching the connector, since the form may
 * be gone by then.
 */
#include "actions/media/abstract_load_media_content_action.h"
#include "context/file_helpers.h"
#include "context/media_helpers.h"
#include "format/text_utils.h"
#include "redux/store.h"
#include "ui/connectors/channel_connectors.h"
#include "utils/clock.h"
#include "utils/uuid.h"

#include <QDir>
#include <QSaveFile>

#include <climits>

namespace vx {

ChannelCreatorConnector::ChannelCreatorConnector(AppStore *store,
                                                 std::shared_ptr<ChannelDispatcher> dispatcher,
                                                 FilterParamsSource filterParams, QObject *parent)
    : Connector(store, parent)
    , _dispatcher(std::move(dispatcher))
{
    connectToStore();
    // The whole setting, "pt_BR" included: only an exact code is preselected.
    const QString language = store
        ? store->state().settings.getValue<QString>(QStringLiteral("language")).value_or(QString())
        : QString();
    if (filterParams) {
        // The lambda captures nothing and takes all it needs as parameters: these are kept in the
        // coroutine's frame, while captures would die with the closure at the end of this
        // statement.
        [](ChannelCreatorConnector *self, std::weak_ptr<bool> alive, FilterParamsSource source,
           QString language) -> QCoro::Task<> {
            const std::optional<ChannelFilterParams> params = co_await source(language);
            if (!alive.lock() || !params)
                co_return;
            self->_languages.clear();
            self->_categories.clear();
            for (const auto &[code, title] : params->languages) {
                // The size before the append is the index this entry will get. With the codes en,
                // pt_BR, es and the setting pt_BR, the size is 1 at the match, so _language
                // becomes 1; with the setting pt nothing matches and the user has to choose.
                if (code == language)
                    self->_language = int(self->_languages.size());
                self->_languages.append({ code, title });
            }
            for (const auto &[code, title] : params->categories)
                self->_categories.append({ code, title });
            Q_EMIT self->changed();
        }(this, _alive, std::move(filterParams), language);
    }
}

ChannelCreatorConnector::~ChannelCreatorConnector() = default;

QString ChannelCreatorConnector::initials() const
{
    return alias().isEmpty() ? QString() : getCollapsedAlias(alias());
}

namespace {

QStringList titlesOf(const QList<std::pair<QString, QString>> &options)
{
    QStringList titles;
    for (const auto &option : options)
        titles << option.second;
    return titles;
}

} // namespace

QStringList ChannelCreatorConnector::languageTitles() const
{
    return titlesOf(_languages);
}
QStringList ChannelCreatorConnector::categoryTitles() const
{
    return titlesOf(_categories);
}

std::optional<QString> ChannelCreatorConnector::selectedLanguage() const
{
    // The index is checked against the list too, so the title getters can index the list once this
    // has returned a value.
    if (!_language || *_language >= _languages.size())
        return std::nullopt;
    return _languages[*_language].first;
}
std::optional<QString> ChannelCreatorConnector::selectedCategory() const
{
    if (!_category || *_category >= _categories.size())
        return std::nullopt;
    return _categories[*_category].first;
}
QString ChannelCreatorConnector::languageTitle() const
{
    return selectedLanguage() ? _languages[*_language].second : QString();
}
QString ChannelCreatorConnector::categoryTitle() const
{
    return selectedCategory() ? _categories[*_category].second : QString();
}

bool ChannelCreatorConnector::canCreate() const
{
    return !_processing && !alias().isEmpty() && selectedLanguage() && selectedCategory();
}

QString ChannelCreatorConnector::setAlias(const QString &text)
{
    // The stored text can be shorter than the text passed in; returning it lets the caller show
    // what was kept.
    _alias = cutToCodePoints(text, kAliasLimit);
    Q_EMIT changed();
    return _alias;
}

QString ChannelCreatorConnector::setDescription(const QString &text)
{
    _description = cutToCodePoints(text, kDescriptionLimit);
    Q_EMIT changed();
    return _description;
}

void ChannelCreatorConnector::chooseLanguage(int index)
{
    if (index < 0 || index >= _languages.size())
        return;
    _language = index;
    Q_EMIT changed();
}

void ChannelCreatorConnector::chooseCategory(int index)
{
    if (index < 0 || index >= _categories.size())
        return;
    _category = index;
    Q_EMIT changed();
}

void ChannelCreatorConnector::setAvatar(const QByteArray &bytes)
{
    // Empty bytes are stored as no avatar, so the action gets nullopt and not an empty array.
    _avatar = bytes.isEmpty() ? std::nullopt : std::optional(bytes);
    Q_EMIT changed();
}

void ChannelCreatorConnector::removeAvatar()
{
    _avatar.reset();
    Q_EMIT changed();
}

void ChannelCreatorConnector::create()
{
    if (!canCreate())
        return;
    _processing = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = _alive;
    CreateChannelAction action;
    action.alias = alias();
    action.description = description();
    action.category = *selectedCategory();
    action.languageCode = *selectedLanguage();
    action.avatarData = _avatar;
    // The dispatcher is captured by value so that the local list is reloaded even when the form
    // closed before the channel was made. _processing stays set after success, so the same form
    // cannot create a second channel.
    action.onCreated = [this, alive, d = _dispatcher] {
        if (alive.lock())
            Q_EMIT created();
        d->run(LoadLocalChannelsAction {});
    };
    action.onCreateFailure = [this, alive] {
        if (!alive.lock())
            return;
        _processing = false;
        Q_EMIT changed();
    };
    _dispatcher->run(std::move(action));
}

PostImagePreparer cachePostImage()
{
    return [](QString source) -> QCoro::Task<std::optional<FileData>> {
        const std::optional<QString> cache = mediaCacheDirectory();
        if (!cache)
            co_return std::nullopt;
        // A fresh UUID for each call keeps pictures apart, even when the same source is picked
        // twice.
        const QString target
            = QDir(*cache).filePath(QStringLiteral("images/") + uuidV1() + QStringLiteral(".jpg"));
        try {
            // Read as it is (never scaled), then written as the JPEG its name says.
            QByteArray bytes = co_await resizeImageFile(source, INT_MAX);
            const QByteArray jpeg = co_await bytesToJpgBytes(std::move(bytes));
            // QSaveFile does not create missing directories, so this has to come before open().
            co_await prepareDirectory(target);
            QSaveFile file(target);
            // QSaveFile writes to a temporary file and commit() renames it, so a short write or a
            // failed commit leaves no half-written picture at the target.
            if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()
                || !file.commit())
                co_return std::nullopt;
            // Comes after the commit because it is given only the path, and before that the
            // picture is not there yet.
            co_await thumbnailImage(target);
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
        // The name comes from the clock, not from the path: at 5000 ms it is IMG_5000.jpg. Two
        // pictures finished in the same millisecond share this name but not their path.
        const QString name = QStringLiteral("IMG_") + QString::number(Clock::instance().nowMs())
            + QStringLiteral(".jpg");
        co_return FileData(name, target, MediaType::IMAGE);
    };
}

CreatePostConnector::CreatePostConnector(AppStore *store,
                                         std::shared_ptr<ChannelDispatcher> dispatcher,
                                         std::shared_ptr<ImageChooser> chooser,
                                         PostImagePreparer prepare, Navigator *navigator,
                                         QObject *parent)
    : Connector(store, parent)
    , _dispatcher(std::move(dispatcher))
    , _chooser(std::move(chooser))
    , _prepare(std::move(prepare))
    , _navigator(navigator)
{
    connectToStore();
}

CreatePostConnector::~CreatePostConnector() = default;

PostEditorViewModel CreatePostConnector::factory(const AppState &state) const
{
    return { .common = state.common };
}

bool CreatePostConnector::canSend(const QString &title, const QString &content, qsizetype files)
{
    // A title is required, and either text or a file with it. Title "Hi" with blank content fails
    // with 0 files and passes with 1; a title of spaces fails with any number of files.
    return !title.trimmed().isEmpty() && (files > 0 || !content.trimmed().isEmpty());
}

QStringList CreatePostConnector::filePaths() const
{
    QStringList paths;
    for (const FileData &file : _files)
        paths << file.file;
    return paths;
}

QString CreatePostConnector::setTitle(const QString &text)
{
    _title = cutToCodePoints(text, kTitleLimit);
    Q_EMIT changed();
    return _title;
}

QString CreatePostConnector::setContent(const QString &text)
{
    _content = cutToCodePoints(text, kContentLimit);
    Q_EMIT changed();
    return _content;
}

void CreatePostConnector::attachImages()
{
    if (_busy || !_chooser || !_prepare)
        return;
    pick();
}

QCoro::Task<> CreatePostConnector::pick()
{
    // Copied to locals because the connector can be destroyed while the coroutine is suspended;
    // members are used again only after alive has been tested.
    std::weak_ptr<bool> alive = _alive;
    std::shared_ptr<ImageChooser> chooser = _chooser;
    PostImagePreparer prepare = _prepare;
    const QStringList chosen = co_await selectImages(chooser);
    if (!alive.lock() || chosen.isEmpty())
        co_return;
    // Raised only after the chooser has returned files, so a cancelled choice leaves the form as
    // it was.
    _busy = true;
    Q_EMIT changed();
    // Started together; kept in the order picked. A picture that fails is left out.
    std::vector<QCoro::Task<std::optional<FileData>>> work;
    // A QCoro task starts running when it is called, so this loop starts them all and the next one
    // only collects. For A, B, C where C ends first and B fails, the result is A, C.
    for (const QString &file : chosen)
        work.push_back(prepare(file));
    QList<FileData> prepared;
    for (auto &task : work) {
        std::optional<FileData> file = co_await std::move(task);
        if (file)
            prepared.append(std::move(*file));
    }
    if (!alive.lock())
        co_return;
    _files.append(prepared);
    _busy = false;
    Q_EMIT changed();
}

void CreatePostConnector::close()
{
    popLater(_navigator);
}

void CreatePostConnector::removeFile(int index)
{
    // While a post is being sent the action already holds its own copy of _files, so a removal
    // would change the form but not the post.
    if (_busy || index < 0 || index >= _files.size())
        return;
    _files.removeAt(index);
    Q_EMIT changed();
}

void CreatePostConnector::create()
{
    if (_busy || !canSend())
        return;
    _busy = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = _alive;
    CreatePostAction action;
    // Only the action gets the trimmed text; after a failure the form still holds what was typed.
    action.header = _title.trimmed();
    action.content = _content.trimmed();
    action.files = _files;
    action.onFileUploaded = [this, alive](const FileData &) {
        if (alive.lock())
            Q_EMIT changed();
    };
    // The fields and files are kept, so lowering the flag is enough to let the user send again.
    action.onFailure = [this, alive] {
        if (!alive.lock())
            return;
        _busy = false;
        Q_EMIT changed();
    };
    _dispatcher->run(std::move(action));
}

} // namespace vx
