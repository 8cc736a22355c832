#pragma once

// One login view at a time over the real login controller. The stand-in
// service behind it answers or holds the login steps as each test needs.

#include "DevService.h"
#include "LoginStack.h"
#include "LoginTestApp.h"

#include "core/ServerInfo.h"
#include "core/ServerList.h"
#include "mainui/LoginView.h"
#include "mainui/VeltoTwoFactorView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

#include <memory>

class LoginViewFixture : public LoginStack
{
public:
    // Starts the stand-in with these accounts; false with the reason in error().
    bool start(const QByteArray &accounts)
    {
        if (!service.start(accounts))
            return false;
        open(testLocations());
        servers()->setCustomServerUrl(service.url());
        return true;
    }

    ServerList *servers() const { return R9Application::instance()->serverList(); }
    QString serverPrefix() const { return servers()->selectedServer()->prefix(); }

    // A fresh controller and view of the brand; settings as the test left them.
    void makeView(const QString &brand = QStringLiteral("velto"))
    {
        view.reset();
        testLocations()->brand = brand;
        makeController(servers());
        view.reset(new LoginView(testLocations(), controller.get(), store.get(), servers()));
        view->resize(500, 620);
        view->show();
    }

    void clear()
    {
        view.reset();
        controller.reset();
        loginRI.reset();
        QSettings().clear();
        keychain->values.clear();
        keychain->failAll = 0;
        testLocations()->brand = QStringLiteral("velto");
        service.control(QStringLiteral("/__control/faults/clear"));
    }

    template <typename T = QWidget>
    T *w(const char *name) const
    {
        // The velto page reuses some names ("mtanFrame"); the login form's own widget is meant.
        for (T *widget : view->findChildren<T *>(QLatin1String(name))) {
            bool onVeltoPage = false;
            for (QObject *p = widget->parent(); p && p != view.get(); p = p->parent())
                onVeltoPage = onVeltoPage || qobject_cast<VeltoTwoFactorView *>(p);
            if (!onVeltoPage)
                return widget;
        }
        qFatal("no widget %s", name);
        return nullptr;
    }
    QLineEdit *edit(const char *name) const { return w<QLineEdit>(name); }
    QCheckBox *box(const char *name) const { return w<QCheckBox>(name); }
    QAction *action(const QString &text, int which = 0) const
    {
        int seen = 0;
        for (QAction *a : view->findChildren<QAction *>()) {
            if (a->text() == text && seen++ == which)
                return a;
        }
        qFatal("no action %s", qPrintable(text));
        return nullptr;
    }
    bool shown(const char *name) const { return w(name)->isVisibleTo(view.get()); }
    int page() const { return w<QStackedWidget>("stackedWidget")->currentIndex(); }
    QLabel *progressLabel() const
    {
        QLabel *label = view->findChild<QLabel *>(QStringLiteral("progressInfo"));
        return label ? label : w<QLabel>("progressInfoError");
    }
    QString status() const { return progressLabel()->isHidden() ? QString() : progressLabel()->text(); }
    QString statusName() const { return progressLabel()->objectName(); }

    // Types into the field the way a user would (validators apply).
    void type(const char *name, const QString &text)
    {
        QLineEdit *field = edit(name);
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    DevService service;
    std::unique_ptr<LoginView> view;
};

// Finds a label inside the velto page by object name.
inline QLabel *veltoLabel(LoginView *view, const char *name)
{
    return view->findChild<VeltoTwoFactorView *>()->findChild<QLabel *>(QLatin1String(name));
}
