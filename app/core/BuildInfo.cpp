/*
 * Returns compile-time macros as strings; the revision is forty zeros unless the build defines
 * CORVANE_APP_REV.
 */
#include "core/BuildInfo.h"

#ifndef CORVANE_APP_REV
#define CORVANE_APP_REV "0000000000000000000000000000000000000000"
#endif

QString BuildInfo::revision()
{
    return QStringLiteral(CORVANE_APP_REV);
}

QString BuildInfo::date()
{
    return QStringLiteral(__DATE__);
}

QString BuildInfo::time()
{
    return QStringLiteral(__TIME__);
}
