#pragma once

#include "http/gifs_http_api.h"
#include "ui/connectors/keyed_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace vx {

class AppStore;
class Throttler;

struct GifRowTraits
{
    enum Role {
        IdRole = Qt::UserRole + 1,
        PreviewRole,
        WidthRole,
        HeightRole,
    };
    static QString key(const GifItem &gif) { return gif.id; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const GifItem &gif, int role);
    static QList<int> changedRoles(const GifItem &before, const GifItem &after);
};

// The found GIFs, keyed by the service's id; later pages are appended.
using GifResultsModel = KeyedListModel<GifItem, GifRowTraits>;

// The GIF tab of the smileys bar: the trending GIFs of the GIF service, or those found for the
// query (its search row only in the expanded bar), in pages of 25 fetched as the grid nears its
// end. A picked GIF is stored in the cache's "images" under a new version-1 UUID with its
// thumbnail, and handed on (`picked`); the compact bar stays usable, the expanded one closes.
// Without a service key it offers nothing (`configured` false).
class GifsSearchState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the smileys bar")
    Q_PROPERTY(bool configured READ configured CONSTANT)
    Q_PROPERTY(bool withSearch READ withSearch CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY queryReplaced)
    Q_PROPERTY(bool searchMode READ searchMode NOTIFY stateChanged)
    // "loading" (nothing shown yet), "results" or "empty" (none found, or the request failed).
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY stateChanged)
    Q_PROPERTY(QObject *results READ resultsObject CONSTANT)
public:
    static constexpr std::chrono::milliseconds kSearchDelay { 500 };
    static constexpr int kMaxQueryLength = 50;

    // `cacheDirectory`: where "images" lies (none: the context's cache directory).
    GifsSearchState(AppStore *store, bool withSearch, QString cacheDirectory = {},
                    QObject *parent = nullptr);
    ~GifsSearchState() override;

    bool configured() const;
    bool withSearch() const { return _withSearch; }
    QString query() const { return _query; }
    bool searchMode() const { return _searchModeOn || !_query.trimmed().isEmpty(); }
    QString phase() const { return _phase; }
    bool processing() const { return _processing; }
    QObject *resultsObject() const { return _results; }
    const GifResultsModel &results() const { return *_results; }

    // The view was built: the trending GIFs.
    Q_INVOKABLE void start();
    // The query field changed: cut to 50 characters, searched once it has rested for 500 ms.
    Q_INVOKABLE void setQuery(const QString &text);
    Q_INVOKABLE void setQueryFocused(bool focused);
    // The button left of the field: the back arrow ends the search (back to the trending GIFs),
    // the magnifier focuses the field.
    Q_INVOKABLE void searchButtonPressed();
    // Pull to refresh: the current query again.
    Q_INVOKABLE void refresh();
    // The grid nears its end: the next page, when there is one.
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void pick(int row);

Q_SIGNALS:
    void stateChanged();
    // The program set the query (cut, cleared); the field takes it.
    void queryReplaced();
    void focusRequested();
    void focusCleared();
    void scrollToTopRequested();
    // The GIF, stored: its file name and path.
    void picked(const QString &name, const QString &path);
    // The expanded picker closes after a pick.
    void closeRequested();

private:
    static QCoro::Task<> fetch(QPointer<GifsSearchState> self, QString text, int page,
                               int generation);
    static QCoro::Task<> storeGif(QPointer<GifsSearchState> self, GifItem gif);
    void search(const QString &text);
    void failed(const QString &what, const std::exception_ptr &error);

    QPointer<AppStore> _store;
    bool _withSearch;
    QString _cacheDirectory;
    QString _query;
    bool _searchModeOn = false;
    QString _phase = QStringLiteral("loading");
    bool _processing = false;
    GifResultsModel *_results;
    std::unique_ptr<Throttler> _throttler;
    // Counts searches: the answer of an older one is dropped.
    int _generation = 0;
    int _page = 0;
    bool _hasMore = false;
    bool _fetching = false;
    bool _started = false;
};

} // namespace vx
