#include "ui/connectors/screen_factory.h"

#include "context/app_context_holder.h"
#include "context/localization_manager.h"
#include "context/localized_documents.h"
#include "services/services.h"
#include "ui/connectors/code_connectors.h"
#include "utils/exception.h"

namespace vx {

namespace {

QUrl startScreen(const char *file)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Start/") + QLatin1String(file));
}

// The route's argument as a T; a default T when it holds none or another type.
template<typename T> T argumentOf(const Route &route)
{
    if (const T *value = std::any_cast<T>(&route.argument))
        return *value;
    return T {};
}

} // namespace

ScreenFactory::ScreenFactory(ScreenContext context, QObject *parent)
    : QObject(parent)
    , _context(std::move(context))
{
}

const std::vector<ScreenFactory::Row> &ScreenFactory::rows()
{
    using C = ScreenContext;
    static const std::vector<Row> table {
        { QStringLiteral("RootConnector"), startScreen("Splash.qml"),
          [](const C &c, Navigator *, const Route &) -> QObject * {
              return new RootConnector(c.store, c.actions);
          } },
        { QStringLiteral("StartPageConnector"), startScreen("StartPage.qml"),
          [](const C &c, Navigator *n, const Route &) -> QObject * {
              return new StartPageConnector(c.store, c.actions, n);
          } },
        { QStringLiteral("RegistrationPage"), startScreen("RegistrationPage.qml"),
          [](const C &, Navigator *n, const Route &r) -> QObject * {
              return new RegistrationPageModel(argumentOf<RegistrationPageParams>(r), n);
          } },
        { QStringLiteral("ConfirmAgreementsPage"), startScreen("ConfirmAgreementsPage.qml"),
          [](const C &c, Navigator *n, const Route &r) -> QObject * {
              return new ConfirmAgreementsModel(argumentOf<ConfirmAgreementsPageParams>(r), n,
                                                c.store);
          } },
        { QStringLiteral("Agreement"), startScreen("Agreement.qml"),
          [](const C &c, Navigator *n, const Route &r) -> QObject * {
              return new DocumentModel(argumentOf<AgreementParams>(r), c.documents, n);
          } },
        { QStringLiteral("RestorePage"), startScreen("RestorePage.qml"),
          [](const C &, Navigator *n, const Route &r) -> QObject * {
              return new RestorePageModel(argumentOf<RestorePageParams>(r), n);
          } },
        { QStringLiteral("CheckAccessConnector"), startScreen("LockScreen.qml"),
          [](const C &c, Navigator *n, const Route &r) -> QObject * {
              return new CheckAccessConnector(c.store, n, r.id,
                                              argumentOf<CheckAccessConnectorParams>(r));
          } },
        { QStringLiteral("CheckParentControlConnector"), startScreen("LockScreen.qml"),
          [](const C &c, Navigator *n, const Route &r) -> QObject * {
              return new CheckParentControlConnector(c.store, n, r.id,
                                                     argumentOf<CheckAccessConnectorParams>(r));
          } },
        { QStringLiteral("ChangeAccessConnector"), startScreen("ChangeAccessCode.qml"),
          [](const C &c, Navigator *n, const Route &) -> QObject * {
              return new ChangeAccessConnector(c.store, c.actions, n);
          } },
        { QStringLiteral("ChangeParentControlConnector"), startScreen("ChangeAccessCode.qml"),
          [](const C &c, Navigator *n, const Route &) -> QObject * {
              return new ChangeParentControlConnector(c.store, c.actions, n);
          } },
        { QStringLiteral("IdleScreenConnector"), startScreen("IdleScreen.qml"),
          [](const C &c, Navigator *, const Route &) -> QObject * {
              return new IdleScreenConnector(c.store);
          } },
    };
    return table;
}

QUrl ScreenFactory::source(const QString &page) const
{
    for (const Row &row : rows())
        if (row.page == page)
            return row.source;
    return {};
}

QObject *ScreenFactory::create(QObject *navigatorObject, quint64 routeId, QObject *owner) const
{
    auto *navigator = qobject_cast<Navigator *>(navigatorObject);
    if (!navigator)
        return nullptr;
    const Route *route = navigator->find(routeId);
    if (!route)
        return nullptr;
    for (const Row &row : rows()) {
        if (row.page != route->page)
            continue;
        QObject *made = row.make(_context, navigator, *route);
        if (made)
            made->setParent(owner);
        return made;
    }
    return nullptr;
}

DocumentModel::Loader localizedDocuments()
{
    return [](QString path) -> QCoro::Task<QString> {
        const auto context = optionalService<AppContextHolder>();
        const auto localization = optionalService<LocalizationManager>();
        if (!context || !localization)
            throw StateError(QStringLiteral("No context for the documents"));
        const l10n::Locale locale = localization->getCurrentLocale();
        QString text = co_await loadLocalizedTextFromFile(*context, locale, path);
        co_return text;
    };
}

} // namespace vx
