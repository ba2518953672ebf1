// The black list, the group creator and the help screen.
#include "ui/connectors/lists_connectors.h"

#include "actions/calls/call_record_actions.h"
#include "actions/contacts/sync_actions.h"
#include "actions/groups/group_creation_actions.h"
#include "actions/settings/settings_actions.h"
#include "app_context/app_context_holder.h"
#include "context/contact_functions.h"
#include "http/faq_http_api.h"
#include "l10n/s.h"
#include "redux/reducers/common_reducers.h"
#include "rtc/call_manager.h"
#include "services/services.h"
#include "system/common_log.h"
#include "system/logger_factory.h"
#include "ui/connectors/avatar_connectors.h"
#include "ui/connectors/call_connectors.h"
#include "ui/connectors/contact_dialogs.h"
#include "ui/connectors/settings_connectors.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"
#include "ui/elements/contact_rows.h"
#include "utils/clock.h"
#include "utils/throttler.h"

#include <QQmlEngine>

namespace vx {

using namespace lists_detail;

QHash<int, QByteArray> PersonRowTraits::roleNames()
{
    return { { ServerId, "serverId" },
             { Title, "title" },
             { Subtitle, "subtitle" },
             { AvatarId, "avatarId" },
             { Selected, "selected" } };
}

QVariant PersonRowTraits::data(const PersonRow &row, int role)
{
    switch (role) {
    case ServerId:
        return row.serverId;
    case Title:
        return row.title;
    case Subtitle:
        return row.subtitle;
    case AvatarId:
        return row.avatarId;
    case Selected:
        return row.selected;
    default:
        return {};
    }
}

// ServerId is not compared, so two rows that differ only in it yield an empty list. The four
// compared roles are the ones a selection or contact change can alter.
QList<int> PersonRowTraits::changedRoles(const PersonRow &a, const PersonRow &b)
{
    QList<int> roles;
    compareRole(roles, a, b, &PersonRow::title, Title);
    compareRole(roles, a, b, &PersonRow::subtitle, Subtitle);
    compareRole(roles, a, b, &PersonRow::avatarId, AvatarId);
    compareRole(roles, a, b, &PersonRow::selected, Selected);
    return roles;
}

// Gives the personal id when it is set and not empty, else the server id. Rows, the selection, the
// unblock filter and the avatar lookup are all keyed by this value, so they must keep using the
// same function or a selected row would no longer match its contact.
QString blockedIdOf(const ContactState &contact)
{
    return contact.personalId && !contact.personalId->isEmpty() ? *contact.personalId
                                                                : contact.serverId;
}

BlackListConnector::BlackListConnector(AppStore *store, ContactListActions actions, Refresh refresh,
                                       QObject *parent)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _rows(new PersonRowsModel(this))
    , _avatars(std::make_unique<RowAvatars>(store, this, 50))
{
    // Connected before connectToStore(), so that a view model change signalled from then on
    // reaches rebuild(). The direct rebuild() below fills the rows even if no signal comes.
    connect(this, &ConnectorBase::viewModelChanged, this, &BlackListConnector::rebuild);
    connectToStore();
    rebuild();
    // Without an injected refresh, the list is updated through the store. The lambda holds the
    // store by QPointer, so running it after the store is destroyed dispatches nothing.
    if (!refresh) {
        QPointer<AppStore> target = store;
        refresh = [target](std::function<void()> onComplete) {
            if (target)
                target->dispatch(UpdateBlockedContactListAction(
                    { .loadAvatars = true, .onComplete = std::move(onComplete) }));
        };
    }
    // The completion can arrive after the connector is gone. The QPointer is then null and the
    // callback returns before touching a member.
    QPointer<BlackListConnector> self(this);
    refresh([self] {
        if (!self)
            return;
        self->_loading = false;
        Q_EMIT self->stateChanged();
    });
}

BlackListViewModel BlackListConnector::factory(const AppState &state) const
{
    return { state.contactList };
}

// Rebuilds all rows from the blocked contacts and the current selection. Contacts that share an id
// give one row, the first in list order: with ids 7, 9, 7 the model gets rows 7 and 9. The ids
// must stay unique because toggle() and the selection address rows by id alone.
void BlackListConnector::rebuild()
{
    std::vector<PersonRow> rows;
    QSet<QString> listed;
    for (const ContactRef &contact : viewModel().contactList.blocked) {
        PersonRow row;
        row.serverId = blockedIdOf(*contact);
        if (listed.contains(row.serverId))
            continue;
        listed.insert(row.serverId);
        row.title = contact->alias;
        row.subtitle = blockedIdOf(*contact);
        // Contact info is free JSON, so the type is checked before get(), which throws on a
        // mismatch. Any value that is not a string becomes an empty avatar id.
        const Json avatarId = contact->getInfoOrDefault("avatarId");
        row.avatarId = avatarId.is_string() ? QString::fromStdString(avatarId.get<std::string>())
                                            : QString();
        row.selected = _selected.contains(row.serverId);
        rows.push_back(std::move(row));
    }
    _rows->update(std::move(rows));
}

// Ignores ids without a row, and every id while an unblock is running, so the selection stays as
// it was sent. The rows carry the selected flag, hence the rebuild before the signal.
void BlackListConnector::toggle(const QString &id)
{
    if (_unblocking || _rows->indexOf(id) < 0)
        return;
    // remove() returns true only if the id was selected, so one call both tests and deselects.
    if (!_selected.remove(id))
        _selected.insert(id);
    rebuild();
    Q_EMIT stateChanged();
}

// Hands the selected contacts to toggleBlock and keeps the connector in its unblocking state until
// the completion callback runs. Without a toggleBlock action nothing changes, so the flag cannot
// be set with no callback to clear it.
void BlackListConnector::unblock()
{
    if (!canUnblock() || !_actions.toggleBlock)
        return;
    // Set before the action starts: a callback that runs at once must find the flag already
    // raised, or it would be raised after its own reset.
    _unblocking = true;
    Q_EMIT stateChanged();
    // Goes through the contacts rather than the rows, so every blocked contact with a selected id
    // is sent, including duplicates that rebuild() shows as one row.
    ContactListActions::Contacts chosen;
    for (const ContactRef &contact : viewModel().contactList.blocked)
        if (_selected.contains(blockedIdOf(*contact)))
            chosen << *contact;
    QPointer<BlackListConnector> self(this);
    _actions.toggleBlock(chosen, [self] {
        if (!self)
            return;
        self->_unblocking = false;
        // Cleared before rebuild(), which reads the selection to set each row's flag.
        self->_selected.clear();
        self->rebuild();
        Q_EMIT self->stateChanged();
    });
}

// Takes the first contact with the id, the same one rebuild() keeps for the row. Returns null when
// the store is gone or no blocked contact has the id.
ContactAvatarState *BlackListConnector::avatarOf(const QString &id)
{
    if (!store())
        return nullptr;
    for (const ContactRef &contact : viewModel().contactList.blocked)
        if (blockedIdOf(*contact) == id)
            return _avatars->avatarOf(*contact, store()->state());
    return nullptr;
}

void openBlackList(AppStore *store)
{
    if (!store)
        return;
    showDialogWithState(
        listsPage("BlackList.qml"),
        new BlackListConnector(store, connectBlackListActions(ActionDispatch<AppStore>(store))),
        QStringLiteral("connector"));
}

GroupCreatorConnector::GroupCreatorConnector(AppStore *store, QObject *parent)
    : Connector(store, parent)
{
    connectToStore();
}

// Keeps only contacts of type PERSON, in the order of the contact list. The sort setting is passed
// on as a flag and is not applied here.
GroupCreatorViewModel GroupCreatorConnector::factory(const AppState &state) const
{
    GroupCreatorViewModel model;
    model.user = state.user;
    for (const ContactRef &contact : state.contactList.contacts)
        if (contact->type == ContactType::PERSON)
            model.persons << contact;
    model.sortByActivity = settingOn(state.settings, QStringLiteral("_sortContactsByActivity"));
    return model;
}

void GroupCreatorConnector::saveSetting(const QString &key, const Json &value)
{
    if (store())
        store()->dispatch(UpdateSettingsAction({ .key = key, .value = value }));
}

void GroupCreatorConnector::create(const QString &alias, const QStringList &ids,
                                   const std::optional<QByteArray> &avatarData)
{
    if (!store())
        return;
    CreateGroupAction action;
    action.alias = alias;
    action.avatar = avatarData;
    action.members = ids;
    store()->dispatch(std::move(action));
}

namespace {

// Turns the callback style of the FAQ request into an awaited value. The shared holder is owned by
// the success callback as well as by this coroutine, so it outlives whichever ends first. On
// failure it is never filled and the result is nullopt.
QCoro::Task<std::optional<QList<FAQuestion>>> questionsFromService()
{
    auto result = std::make_shared<std::optional<QList<FAQuestion>>>();
    FailureCallback onFailure = [](std::exception_ptr error, const QStringList &stack) {
        // The logger is optional here: if LoggerFactory is not ready, the failure is dropped
        // without a log entry.
        if (ServiceRegistry::instance().isReady<LoggerFactory>())
            ServiceRegistry::instance()
                .get<LoggerFactory>()
                ->getLogger(Module::COMMON)
                ->e(QStringLiteral("Load FAQ data error"), LogError(error), stack);
    };
    SuccessCallback<QList<FAQuestion>> onSuccess = [result](QList<FAQuestion> questions) {
        *result = std::move(questions);
    };
    // Started in a statement of its own: no lambda inside the await.
    QCoro::Task<> loading = FAQHttpApi::getQuestions(std::move(onFailure), std::move(onSuccess));
    co_await std::move(loading);
    co_return *result;
}

} // namespace

FaqConnector::FaqConnector(AppStore *store, Loader loader, QString language,
                           std::shared_ptr<CallManager> calls, QObject *parent)
    : Connector(store, parent)
    , _language(std::move(language))
{
    _callBar = new CallStatusBarConnector(store, std::move(calls), this);
    connectToStore();
    load(loader ? std::move(loader) : Loader(&questionsFromService));
}

// The loader is taken by value so that it lives in the coroutine frame: a lambda with captures
// must stay alive until its task has finished. Members are touched only after the check of self,
// since the connector may be destroyed during the await.
QCoro::Task<> FaqConnector::load(Loader loader)
{
    QPointer<FaqConnector> self(this);
    std::optional<QList<FAQuestion>> questions;
    try {
        questions = co_await loader();
    } catch (const std::exception &e) {
        // A thrown error is only logged. The code then goes on with no questions, so the screen
        // still leaves its loading state, with an empty list.
        logCommon(LogLevel::error,
                  QStringLiteral("Load FAQ data error: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    _questions = questions.value_or(QList<FAQuestion>());
    // Questions that compare equal keep the order in which they were loaded.
    std::stable_sort(_questions.begin(), _questions.end());
    _loaded = true;
    Q_EMIT itemsChanged();
}

QVariantList FaqConnector::items() const
{
    QVariantList items;
    for (const FAQuestion &question : _questions)
        items << QVariantMap { { QStringLiteral("question"), question.getQuestionText(_language) },
                               { QStringLiteral("answer"), question.getAnswerText(_language) } };
    return items;
}

// At most one question is open, and -1 means none. With 2 open, toggle(2) gives -1 and toggle(4)
// gives 4; an index outside the list is ignored.
void FaqConnector::toggle(int index)
{
    if (index < 0 || index >= _questions.size())
        return;
    _expanded = _expanded == index ? -1 : index;
    Q_EMIT expandedChanged();
}

} // namespace vx
