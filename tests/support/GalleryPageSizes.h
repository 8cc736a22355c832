#pragma once

// The size each page has in the main window at its default size (800 x 600),
// in each look: the galleries show a page at this size, and the main window's
// gallery checks them against the real window.

#include "GalleryLook.h"

#include <QSize>
#include <QWidget>

#include <cstring>

namespace gallery {

struct PageSize
{
    const char *page;
    QSize plain;
    QSize velto;
};

inline const PageSize *pageSizes()
{
    static const PageSize sizes[] = {
        {"LoginView", QSize(580, 555), QSize(540, 555)},
        {"WizardView", QSize(800, 555), QSize(800, 555)},
        {"PasswordsView", QSize(594, 555), QSize(594, 555)},
        {"MainFileSafeView", QSize(594, 555), QSize(594, 555)},
        {"SyncHistoryView", QSize(574, 418), QSize(550, 426)},
        {"FileSyncSettingsView", QSize(574, 418), QSize(550, 426)},
        {"MainSettingsView", QSize(594, 555), QSize(594, 555)},
        {nullptr, QSize(), QSize()},
    };
    return sizes;
}

inline QSize pageSize(const char *page, Look look)
{
    for (const PageSize *p = pageSizes(); p->page; ++p)
        if (std::strcmp(p->page, page) == 0)
            return look == Look::Velto ? p->velto : p->plain;
    return QSize();
}

// The page as the window shows it now, against the size the galleries use.
inline void checkPageSize(QWidget *window, const char *page, Look look)
{
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (std::strcmp(w->metaObject()->className(), page) != 0 || !w->isVisible())
            continue;
        std::fprintf(stderr, "page: %s %s %d x %d\n", page, qPrintable(lookName(look)), w->width(), w->height());
        if (checking() && w->size() != pageSize(page, look))
            findings() << QStringLiteral("%1 (%2): %3 x %4 in the window, the galleries show %5 x %6")
                              .arg(QLatin1String(page), lookName(look))
                              .arg(w->width())
                              .arg(w->height())
                              .arg(pageSize(page, look).width())
                              .arg(pageSize(page, look).height());
        return;
    }
    if (checking())
        findings() << QStringLiteral("%1 (%2): not shown in the window").arg(QLatin1String(page), lookName(look));
}

} // namespace gallery
