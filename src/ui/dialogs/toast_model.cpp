/*
 * Keeps the list of toasts and drives each one with its own timer. toast() appends a row and
 * starts the timer; its timeout leads to fadeOut(), which marks the row as not shown and starts a
 * second timer, and that one leads to remove(). Timers refer to a toast by id, because rows shift
 * when an older toast goes. Layers must attach first, as toasts without one are dropped.
 */
#include "ui/dialogs/toast_model.h"

#include "utils/clock.h"

#include <QQmlEngine>

namespace vx {

ToastModel::ToastModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

ToastModel::~ToastModel() = default;

ToastModel *ToastModel::instance()
{
    // Created without a parent and not deleted here, so C++ callers and QML share one model.
    static ToastModel *model = new ToastModel(nullptr);
    return model;
}

ToastModel *ToastModel::create(QQmlEngine *, QJSEngine *)
{
    ToastModel *model = instance();
    // Without this the QML engine would take ownership of the object create() returns and delete
    // it with itself.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

void ToastModel::toast(const QString &text, std::chrono::milliseconds duration)
{
    if (!hasLayer())
        return;
    const quint64 id = _nextId++;
    Entry entry { id, text, true, Clock::instance().createTimer(true) };
    connect(entry.timer.get(), &Timer::timeout, this, [this, id] { fadeOut(id); });
    // The fade-in counts on top of the duration: by default the fade-out starts after 300 + 2000 =
    // 2300 ms, and the row goes 300 ms later.
    entry.timer->start(kFade + duration);
    const int row = int(_entries.size());
    beginInsertRows({}, row, row);
    _entries.push_back(std::move(entry));
    endInsertRows();
}

void ToastModel::show(const QString &text, int durationMs)
{
    toast(text, durationMs > 0 ? std::chrono::milliseconds(durationMs) : kDefaultDuration);
}

void ToastModel::attachLayer()
{
    if (++_layers == 1)
        Q_EMIT hasLayerChanged();
}

void ToastModel::detachLayer()
{
    if (_layers == 0)
        return;
    // Only the last layer to leave changes hasLayer: with two attached, the first detach is
    // silent. Toasts already listed keep their timers.
    if (--_layers == 0)
        Q_EMIT hasLayerChanged();
}

int ToastModel::rowOf(quint64 id) const
{
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].id == id)
            return int(i);
    }
    return -1;
}

void ToastModel::fadeOut(quint64 id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    Entry &entry = _entries[size_t(row)];
    // The row stays in the model while it fades, so the view still has something to animate.
    entry.shown = false;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, { ShownRole });
    // A new timer: the one that fired is still delivering its signal.
    entry.timer.release()->deleteLater();
    entry.timer = Clock::instance().createTimer(true);
    connect(entry.timer.get(), &Timer::timeout, this, [this, id] { remove(id); });
    entry.timer->start(kFade);
}

void ToastModel::remove(quint64 id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    // The timer that fired is deleted later: it is still delivering its signal.
    _entries[size_t(row)].timer.release()->deleteLater();
    _entries.erase(_entries.begin() + row);
    endRemoveRows();
}

int ToastModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a toast, which has no children.
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant ToastModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = _entries[size_t(index.row())];
    switch (role) {
    case ToastIdRole:
        return entry.id;
    case TextRole:
    case Qt::DisplayRole:
        return entry.text;
    case ShownRole:
        return entry.shown;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastModel::roleNames() const
{
    return { { ToastIdRole, "toastId" }, { TextRole, "text" }, { ShownRole, "shown" } };
}

} // namespace vx
