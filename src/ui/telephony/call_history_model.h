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
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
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

    Q_INVOKABLE void load();
    // Expands the row and collapses the others; the expanded row collapses.
    Q_INVOKABLE void tap(int row);
    // Deletes the row from the table (not awaited) and from the list.
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void clearAll();
    // Hands the row's number and name to the dial screen.
    Q_INVOKABLE void call(int row);

Q_SIGNALS:
    void loadedChanged();
    void countChanged();
    void callRequested(const QString &number, const QString &name);

private:
    std::vector<SipCallDO> _rows;
    std::optional<int> _expanded;
    bool _loaded = false;
};

} // namespace vx
