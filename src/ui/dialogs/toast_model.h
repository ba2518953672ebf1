#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace vx {

class Timer;

// The toasts over the window, oldest first. Each toast fades in, stays for its duration, fades
// out and is removed; a new one never removes one still shown (the newer is drawn on top).
// Without a toast layer in the window (nothing shown yet) a toast is dropped.
class ToastModel : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
    Q_PROPERTY(bool hasLayer READ hasLayer NOTIFY hasLayerChanged)
public:
    static constexpr std::chrono::milliseconds kFade { 300 };
    static constexpr std::chrono::milliseconds kDefaultDuration { 2000 };

    enum Roles { ToastIdRole = Qt::UserRole + 1, TextRole, ShownRole };
    Q_ENUM(Roles)

    // No default constructor: QML would make a second instance of its own with one.
    explicit ToastModel(QObject *parent);
    ~ToastModel() override;

    // The window's toasts, made on first use.
    static ToastModel *instance();
    static ToastModel *create(QQmlEngine *, QJSEngine *);

    void toast(const QString &text, std::chrono::milliseconds duration = kDefaultDuration);
    // For QML; a duration of 0 or less is the default one.
    Q_INVOKABLE void show(const QString &text, int durationMs = 0);

    // The toast layer of a window counts itself in and out.
    Q_INVOKABLE void attachLayer();
    Q_INVOKABLE void detachLayer();
    bool hasLayer() const { return _layers > 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void hasLayerChanged();

private:
    struct Entry
    {
        quint64 id;
        QString text;
        bool shown;
        std::unique_ptr<Timer> timer;
    };
    int rowOf(quint64 id) const;
    void fadeOut(quint64 id);
    void remove(quint64 id);

    std::vector<Entry> _entries;
    quint64 _nextId = 1;
    int _layers = 0;
};

} // namespace vx
