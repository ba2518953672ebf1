#pragma once

#include "router/navigator.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/connectors/media_viewer_params.h"

namespace vx::test {

// The window's root navigator, where the media viewer opens, while a test runs: it makes any
// route it is asked for and tells what the viewer was opened with.
struct ViewerRoot
{
    ViewerRoot()
    {
        root.setRouteFactory([](const QString &name, std::any argument) -> std::optional<Route> {
            return Route { .name = name, .argument = std::move(argument) };
        });
        root.pushNamed(QStringLiteral("/splitView"));
        setMediaViewerNavigator(&root);
    }
    ~ViewerRoot() { setMediaViewerNavigator(nullptr); }
    ViewerRoot(const ViewerRoot &) = delete;
    ViewerRoot &operator=(const ViewerRoot &) = delete;

    // The viewer's parameters while it is the top route; none otherwise.
    const MediaViewerParams *shown() const
    {
        return root.top()->name == QLatin1String("/mediaViewer")
            ? std::any_cast<MediaViewerParams>(&root.top()->argument)
            : nullptr;
    }

    Navigator root;
};

} // namespace vx::test
