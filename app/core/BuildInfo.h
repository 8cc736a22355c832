#pragma once

#include <QString>

// Facts fixed when the program was built.
namespace BuildInfo {

// The source revision (commit id, 40 lower-case hex digits) the program was
// built from; all zeros when the build did not come from a git checkout.
QString revision();
// Build date as "Mar 22 2018" and time as "13:09:14".
QString date();
QString time();

} // namespace BuildInfo
