#pragma once

// The scrolling benchmarks' window and measure: a Qt Quick window made from QML text, its first
// frame, a list scrolled upwards a step each frame while the event loop's longest gap is
// watched, and the percentiles of the frame times.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace vx::bench {

inline QQmlEngine &quickEngine()
{
    static QQmlEngine *instance = [] {
        auto *e = new QQmlEngine;
        e->addImportPath(QStringLiteral("qrc:/"));
        return e;
    }();
    return *instance;
}

// The window `qml` describes, with `properties`; none (and the errors printed) when it fails.
inline std::unique_ptr<QQuickWindow> makeWindow(const QByteArray &qml,
                                                const QVariantMap &properties)
{
    QQmlComponent component(&quickEngine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Window.qml")));
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
    if (!window)
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return window;
}

inline void waitForFrame(QQuickWindow *window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

inline QQuickItem *findByName(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findByName(child, name))
            return found;
    return nullptr;
}

// The value below which `share` of `values` lie.
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

struct ScrollFigures
{
    double p99 = 0;
    double median = 0;
    double longestBlock = 0;
    int frames = 0;
};

// Scrolls `list` upwards (towards the older rows of a bottom-to-top list) by 60 pixels a frame
// until `done` holds or `maxFrames` frames were drawn. The event loop's longest gap is seen by
// a timer due every 5 ms.
inline ScrollFigures scrollUpwards(QQuickWindow *window, QQuickItem *list,
                                   const std::function<bool()> &done, std::size_t maxFrames)
{
    constexpr double kStep = 60;
    std::vector<double> frames;
    QElapsedTimer frameClock;
    QElapsedTimer probeClock;
    double longestBlock = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { longestBlock = std::max(longestBlock, double(probeClock.restart())); });
    QEventLoop loop;
    const QMetaObject::Connection onFrame
        = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
              if (frameClock.isValid())
                  frames.push_back(double(frameClock.nsecsElapsed()) / 1e6);
              frameClock.start();
              if (done() || frames.size() > maxFrames) {
                  loop.quit();
                  return;
              }
              list->setProperty("contentY", list->property("contentY").toDouble() - kStep);
              window->update();
          });
    probeClock.start();
    probe.start();
    window->update();
    loop.exec();
    QObject::disconnect(onFrame);
    return { percentile(frames, 0.99), percentile(frames, 0.5), longestBlock, int(frames.size()) };
}

// The row at the bottom edge of a list.
inline int lowestVisibleRow(QQuickItem *list)
{
    int row = -1;
    QMetaObject::invokeMethod(
        list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
        Q_ARG(qreal, list->property("contentY").toDouble() + list->height() - 2));
    return row;
}

// The two goals of a screen's scroll: its 99th percentile at most twice the bare list's, and
// no gap of the event loop over 50 ms.
inline void printScrollTargets(const char *subject, const ScrollFigures &screen,
                               const ScrollFigures &bare)
{
    const double ratio = bare.p99 > 0 ? screen.p99 / bare.p99 : 0;
    std::printf("p99 frame time, %s / bare list: %.3f%s\n", subject, ratio,
                ratio <= 2 ? "  target <= 2.00 met" : "  target <= 2.00 MISSED");
    std::printf("longest block of the event loop: %.1f ms%s\n", screen.longestBlock,
                screen.longestBlock <= 50 ? "  target <= 50 ms met" : "  target <= 50 ms MISSED");
}

} // namespace vx::bench
