#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace vx::gateway {

// A stand-in of the GIF search service's catalogue: generated animated GIFs with titles, the
// trending ones in order and a search over their titles. Starts with 60 of them, enough for
// three pages of 25.
class GifsModel
{
public:
    struct Gif
    {
        QString id;
        QString title;
        // As the service reports it; empty: none given.
        QString type = QStringLiteral("gif");
        // The bytes served; empty: generated from `picture` when first asked for.
        QByteArray bytes;
        int picture = 0;
    };

    GifsModel();

    const QList<Gif> &gifs() const { return _gifs; }
    void setGifs(QList<Gif> gifs) { _gifs = std::move(gifs); }
    // The GIFs whose title holds every word of `query`, ignoring case, in catalogue order.
    QList<Gif> search(const QString &query) const;
    // The file of a GIF; empty for an unknown id.
    QByteArray bytes(const QString &id);

private:
    QList<Gif> _gifs;
    // Generated files by picture.
    QHash<int, QByteArray> _made;
};

} // namespace vx::gateway
