/*
 * Sends QDesktopServices URLs of one scheme to this object's open method for as long as it lives.
 */
#include "element_samples.h"

#include <QDesktopServices>

namespace vx::test {

OpenedUrls::OpenedUrls(const QString &scheme)
    : _scheme(scheme)
{
    QDesktopServices::setUrlHandler(scheme, this, "open");
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler(_scheme);
}

} // namespace vx::test
