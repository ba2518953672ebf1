#pragma once

#include "model/dto/sip_call_do.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace vx {

// The call history: the rows of "sipcalls", newest first, at most one of them expanded.
class CallHistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        PhoneRole,
        PriceRole,
        FailedRole,
        IconRole,
        IconColorRole,
        ExpandedRole,
    };

    // Loads the rows from the table unless `rows` are given (screens of tests).
    explicit CallHistoryModel(QObject *parent = nullptr);

    void setRows(std::vector<SipCallDO> rows);
    bool loaded() const { return _loaded; }
    int count() const { return int(_rows.size()); }
    std::optional<int> expanded() const { return _expanded; }
    const std::vector<SipCallDO> &rows() const { return _rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void load();
    // Expands the row and collapses the others; the expanded row collapses.
    void tap(int row);
    // Deletes the row from the table (not awaited) and from the list.
    void remove(int row);
    void clearAll();
    // Hands the row's number and name to the dial screen.
    void call(int row);

Q_SIGNALS:
    void loadedChanged();
    void countChanged();
    void callRequested(const QString &number, const QString &name);

private:
    std::vector<SipCallDO> _rows;
    std::optional<int> _expanded;
    bool _loaded = false;
};

// The call history for QML: the list (a QAbstractItemModel; QObject to QML's tools) and what
// the screen does with it.
class CallHistoryState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *model READ modelObject CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit CallHistoryState(QObject *parent = nullptr);

    CallHistoryModel &rows() { return _model; }
    QObject *modelObject() { return &_model; }
    bool loaded() const { return _model.loaded(); }
    int count() const { return _model.count(); }

    Q_INVOKABLE void load() { _model.load(); }
    Q_INVOKABLE void tap(int row) { _model.tap(row); }
    Q_INVOKABLE void remove(int row) { _model.remove(row); }
    Q_INVOKABLE void clearAll() { _model.clearAll(); }
    Q_INVOKABLE void call(int row) { _model.call(row); }

Q_SIGNALS:
    void loadedChanged();
    void countChanged();
    void callRequested(const QString &number, const QString &name);

private:
    CallHistoryModel _model;
};

} // namespace vx
