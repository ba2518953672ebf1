#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vx {

class SmilesLoader;

// One piece of a linkified text: plain text, or a web or e-mail address with the text shown and
// the address opened (always with a scheme: "http://", "https://" or "mailto:").
struct LinkElement
{
    bool link = false;
    QString text;
    QString target;

    bool operator==(const LinkElement &other) const = default;
};

// The text cut into plain pieces and links: web addresses first ("http://", "https://" or
// "www." and what follows up to white space; a final full stop stays outside), then e-mail
// addresses in what is left. Matching works on code points, so no surrogate pair is split.
QList<LinkElement> findLinks(const QString &text);

// The elements as Qt Quick's styled text: every plain piece escaped (network texts are never
// markup) with its smileys as inline pictures (SmilingTextSplitter), every link an anchor.
QString linkifiedStyledText(const QList<LinkElement> &elements, bool useRaderidSmiles,
                            const SmilesLoader *smiles);

// The same, cut with an ellipsis to at most `maxLines` lines of `width` in `font` when it holds
// inline pictures: styled text places its pictures before it elides, so such a text is cut here,
// before it is laid out. Without pictures, or with no limit, it is the whole text.
QString cutStyledText(const QList<LinkElement> &elements, bool useRaderidSmiles,
                      const SmilesLoader *smiles, const QFont &font, qreal width, int maxLines);

// Opens a web or e-mail address in the desktop's program for it; other schemes and addresses the
// desktop cannot open do nothing. True when it was handed over.
bool openLink(const QUrl &url);

// What `CustomLinkify` shows of a text: found once per text. The smiley setting
// ("useRaderidSmiles") and the preview setting ("showLinkPreview") are read from the settings
// whenever the store changes, unless the caller gives its own reading.
class LinkifiedText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // -1: the setting; 0 or 1: the caller's own reading.
    Q_PROPERTY(
        int smileyPictures READ smileyPictures WRITE setSmileyPictures NOTIFY smileyPicturesChanged)
    Q_PROPERTY(bool showPreview READ showPreview WRITE setShowPreview NOTIFY showPreviewChanged)
    // Above 0: the styled text is cut to that many lines of `lineWidth` in `font`.
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY layoutChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY layoutChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY layoutChanged)
    Q_PROPERTY(QString styledText READ styledText NOTIFY contentChanged)
    // The addresses whose preview cards follow the text, in element order.
    Q_PROPERTY(QStringList previewLinks READ previewLinks NOTIFY contentChanged)
public:
    static constexpr quint32 kDefaultLinkColor = 0xFF5B8EDC;

    explicit LinkifiedText(QObject *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    int smileyPictures() const { return _smileyPictures; }
    void setSmileyPictures(int use);
    bool showPreview() const { return _showPreview; }
    void setShowPreview(bool show);
    int maxLines() const { return _maxLines; }
    void setMaxLines(int lines);
    qreal lineWidth() const { return _lineWidth; }
    void setLineWidth(qreal width);
    QFont font() const { return _font; }
    void setFont(const QFont &font);
    QString styledText() const { return _styledText; }
    QStringList previewLinks() const { return _previewLinks; }
    const QList<LinkElement> &elements() const { return _elements; }

    Q_INVOKABLE bool openLink(const QString &url) const;
    // Reads the settings again and rebuilds what changed.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void textChanged();
    void smileyPicturesChanged();
    void showPreviewChanged();
    void contentChanged();
    void layoutChanged();

private:
    QString _text;
    int _smileyPictures = -1;
    bool _showPreview = true;
    int _maxLines = 0;
    qreal _lineWidth = 0;
    QFont _font;
    QList<LinkElement> _elements;
    QString _styledText;
    QStringList _previewLinks;
    bool _builtWithPictures = false;
    bool _built = false;
};

} // namespace vx
