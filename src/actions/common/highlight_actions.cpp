/*
 * Marks new-feature badges as seen by matching a key against the known badge ids, then writing
 * each match to the table before removing it from the state.
 */
#include "actions/common/highlight_actions.h"

#include "db/dao/service_dao.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"

namespace vx {

namespace {

QString lastSegment(const QString &id)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole id, as for "nativeCamera".
    return id.mid(id.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

const QStringList &fixedHighlightIds()
{
    static const QStringList ids { QStringLiteral("drawer/faq"), QStringLiteral("nativeCamera"),
                                   QStringLiteral("settings/faq"),
                                   QStringLiteral("settings/functional"),
                                   QStringLiteral("settings/showChannelMetaContact") };
    return ids;
}

QStringList currentVersionHighlightIds()
{
    return {};
}

QCoro::Task<std::optional<AppState>> UpdateHighlightAction::reduce()
{
    QStringList ids;
    for (const QString &id : fixedHighlightIds() + currentVersionHighlightIds()) {
        // One key can end several ids: "faq" matches both "drawer/faq" and "settings/faq", and
        // both are marked.
        if (lastSegment(id) == key)
            ids.append(id);
    }
    for (const QString &id : ids) {
        Json pair = Json::object();
        pair[id.toStdString()] = value.toStdString();
        co_await ServiceDAO().updateFields(QStringLiteral("highlight"), std::move(pair));
        store().dispatch(DeleteHighlightItemReducer({ .id = id }));
    }
    co_return std::nullopt;
}

} // namespace vx
