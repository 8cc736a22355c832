/*
 * Builds one style sheet from part files in the resources and sets it on the application, along
 * with the brand's fonts. installForBrand() picks the subclass, whose virtual lists of parts,
 * colours and fonts feed compose() and apply().
 */
#include "core/Style.h"

#include "core/AppLocations.h"
#include "core/LumbrinStyle.h"
#include "core/OrbelinStyle.h"
#include "core/PlaceholderExpander.h"
#include "core/ProxyStyle.h"
#include "core/VeltoStyle.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

Style::Style(QObject *parent)
    : QObject(parent)
{
}

// Order matters: compose() joins the parts as listed, and of rules with equal specificity the
// later one wins.
QStringList Style::styleSheetParts() const
{
    return {QStringLiteral("forms"),
            QStringLiteral("mainwindow"),
            QStringLiteral("dialogs"),
            QStringLiteral("views/loginview"),
            QStringLiteral("views/passwordsview"),
            QStringLiteral("views/synchistoryview"),
            QStringLiteral("views/filesyncsettingsview"),
            QStringLiteral("views/mainsettingsview"),
            QStringLiteral("views/mainfilesafeview")};
}

QString Style::compose() const
{
    const PlaceholderExpander expander(colorVariables());
    QStringList sheets;
    for (const QString &name : styleSheetParts()) {
        QFile file(QStringLiteral(":/res/style/%1.qss").arg(name));
        // A part that cannot be opened costs only its own rules; the others still apply.
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Style::compose: cannot open style sheet: %s", qUtf8Printable(name));
            continue;
        }
        sheets << expander.expandPlaceholders(QString::fromLatin1(file.readAll()));
    }
    return sheets.join(QLatin1Char('\n'));
}

void Style::apply(QApplication *application) const
{
    application->setStyleSheet(compose());
    for (const QString &name : fontNames())
        QFontDatabase::addApplicationFont(QStringLiteral(":/res/fonts/%1.ttf").arg(name));
}

void Style::installForBrand(QApplication *application, AppLocations *locations)
{
    // The style objects are temporaries, needed only during apply(). When no brand matches, the
    // application stays as it is.
    if (locations->isLumbrinBrand()) {
        LumbrinStyle().apply(application);
    } else if (locations->isVeltoBrand()) {
        VeltoStyle().apply(application);
        // QApplication takes ownership of the style.
        application->setStyle(new ProxyStyle);
    } else if (locations->isOrbelinBrand()) {
        OrbelinStyle().apply(application);
    }
}
