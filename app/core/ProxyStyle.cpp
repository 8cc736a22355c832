/*
 * Translates the four message-box requests into the kinds 0 to 3 of messageBoxIcon() and wraps the
 * pixmap in a QIcon; other requests reach QProxyStyle with option and widget unchanged.
 */
#include "core/ProxyStyle.h"

#include "core/ProgramPictures.h"

ProxyStyle::ProxyStyle() = default;

QIcon ProxyStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    switch (standardIcon) {
    case SP_MessageBoxInformation:
        return QIcon(messageBoxIcon(0));
    case SP_MessageBoxWarning:
        return QIcon(messageBoxIcon(1));
    case SP_MessageBoxCritical:
        return QIcon(messageBoxIcon(2));
    case SP_MessageBoxQuestion:
        return QIcon(messageBoxIcon(3));
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}
