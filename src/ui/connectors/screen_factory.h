#pragma once

#include "router/navigator.h"
#include "ui/connectors/start_connectors.h"
#include "ui/connectors/window_controls.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace vx {

// What the makers of the screens are given.
struct ScreenContext
{
    AppStore *store = nullptr;
    std::shared_ptr<StartActions> actions;
    DocumentConnector::Loader documents;
    // The right panel's navigator, shown inside the split view.
    QPointer<Navigator> nested;
    // The window's navigator: pages over the whole window open there.
    QPointer<Navigator> root;
    // The QML files of the pages that live with the window's own modules (the split view, the
    // dialog routes), by page.
    QHash<QString, QUrl> windowPages;
    // The title bar's theme toggle, one for the window; the factory makes it.
    QPointer<WindowControls> controls;
};

// The one table from a route's page to its screen: the QML file the navigator's view loads and
// the connector that file is given as its `connector`. A new screen adds a row.
class ScreenFactory : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window's screen factory is made by the program")
    // What the title bar of every page calls.
    Q_PROPERTY(vx::WindowControls *controls READ controls CONSTANT)
public:
    using Maker = std::function<ConnectorBase *(const ScreenContext &, Navigator *, const Route &)>;
    struct Row
    {
        QString page;
        QUrl source;
        Maker make;
    };

    explicit ScreenFactory(ScreenContext context, QObject *parent = nullptr);
    const ScreenContext &context() const { return _context; }

    static const std::vector<Row> &rows();
    WindowControls *controls() const { return _context.controls; }

    // The QML file of the page; empty for a page without a screen yet.
    Q_INVOKABLE QUrl source(const QString &page) const;
    // The connector of the route `routeId` of `navigator`, owned by `owner` (the page's item);
    // null for a page without one.
    Q_INVOKABLE vx::ConnectorBase *create(QObject *navigator, quint64 routeId,
                                          QObject *owner) const;
    // The left panel's connector, owned by `owner`.
    Q_INVOKABLE vx::ConnectorBase *createChats(QObject *owner) const;
    // The connector of a page the left panel hosts without a route of its own (the settings
    // column), owned by `owner`; null for a page without one.
    Q_INVOKABLE vx::ConnectorBase *createPanel(const QString &page, QObject *owner) const;

private:
    ScreenContext _context;
};

// The documents of the document server or the packaged assets, in the current language.
DocumentConnector::Loader localizedDocuments();

} // namespace vx
