#pragma once

#include "rtc/media/desktop_capturer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

class Timer;

// The chooser of a screen or a window to share: the capturer's sources of the selected tab as
// live thumbnails, refreshed every 3 s while it is open. It ends once, with the chosen source or
// none.
class ScreenSelectDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made when screen sharing starts")
    Q_PROPERTY(int sourceType READ sourceType NOTIFY changed)
    Q_PROPERTY(QVariantList sources READ sourcesList NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kFirstLoad { 100 };
    static constexpr std::chrono::milliseconds kRefresh { 3000 };
    static constexpr std::chrono::milliseconds kTabDelay { 300 };

    using OnResult = std::function<void(CaptureSourcePtr)>;

    ScreenSelectDialogModel(std::shared_ptr<DesktopCapturer> capturer, OnResult onResult,
                            QObject *parent = nullptr);
    ~ScreenSelectDialogModel() override;

    int sourceType() const { return int(_type); }
    // The held sources in the capturer's order.
    QList<CaptureSourcePtr> sources() const { return _order; }
    QVariantList sourcesList() const;
    QString selectedId() const { return _selected ? _selected->id() : QString(); }
    bool isOpen() const { return _open; }
    bool refreshing() const;

    // 0: entire screens, 1: windows; loads that type 300 ms later.
    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void share();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();
    void closed();

private:
    QCoro::Task<> load();
    void close(CaptureSourcePtr result);
    void redraw();
    void put(const CaptureSourcePtr &source);

    std::shared_ptr<DesktopCapturer> _capturer;
    OnResult _onResult;
    CaptureSourceType _type = CaptureSourceType::screen;
    QHash<QString, CaptureSourcePtr> _sources;
    QList<CaptureSourcePtr> _order;
    CaptureSourcePtr _selected;
    std::unique_ptr<Timer> _refresh;
    struct SourceListeners
    {
        CaptureSourcePtr source;
        int thumbnail;
        int name;
    };
    QList<SourceListeners> _sourceListeners;
    void dropSourceListeners();
    int _added = -1;
    int _removed = -1;
    int _thumbnails = -1;
    bool _open = true;
    // Each load's number; a load's result is taken only when no tab switch came after it.
    int _loads = 0;
};

// Shows the chooser as the program's dialog and gives the chosen source's id, empty when the user
// closed it without one.
QCoro::Task<QString> chooseScreenSource(std::shared_ptr<DesktopCapturer> capturer);

} // namespace vx
