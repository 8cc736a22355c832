// The brand style sheets, fonts and message-box icons.

#include "LogCapture.h"
#include "TestMain.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/LumbrinStyle.h"
#include "core/OrbelinStyle.h"
#include "core/ProxyStyle.h"
#include "core/Style.h"
#include "core/VeltoStyle.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QApplication>
#include <QFontDatabase>
#include <QtTest>

// Checks how brand style sheets are put together from parts, which style each brand installs, and
// which pictures the message boxes show. The tests share one application object, so a style or
// sheet set by one is still there for the next unless it is reset.
class TestStyle : public QObject
{
    Q_OBJECT

private slots:
    void veltoComposesSixteenParts()
    {
        // Has to exist before compose() runs, or the warnings checked below would be missed.
        LogCapture log;
        VeltoStyle style;
        const QStringList parts = style.styleSheetParts();
        // The order of the parts matters as much as their number: the brand's own parts come after
        // shared ones such as "forms" and so can override them.
        QCOMPARE(parts.size(), 16);
        QCOMPARE(parts.first(), QStringLiteral("forms"));
        QCOMPARE(parts.at(9), QStringLiteral("velto/common"));
        QCOMPARE(parts.last(), QStringLiteral("velto/paddings"));
        const QString sheet = style.compose();
        // A leftover "${" would be a variable that was never replaced by its value.
        QVERIFY(!sheet.contains(QLatin1String("${")));
        QVERIFY(log.texts(QtWarningMsg).isEmpty());
        // Parts follow each other in order, so a later rule wins.
        QVERIFY(sheet.indexOf("/* Controls shared") < sheet.indexOf("/* Cancel buttons of the velto brand are grey"));
        QVERIFY(sheet.contains("background-color: #2282C1"));
    }

    void orbelinHasOnlyTheCommonParts()
    {
        LogCapture log;
        OrbelinStyle style;
        const QString sheet = style.compose();
        // A part that cannot be opened is reported and skipped, in part order, and the rest is
        // still composed. Here that costs three warnings but no failure.
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList({"Style::compose: cannot open style sheet: orbelin/background-shield",
                              "Style::compose: cannot open style sheet: orbelin/common",
                              "Style::compose: cannot open style sheet: orbelin/paddings"}));
        // The velto palette's own names are not defined here, but the
        // common parts use only common variables.
        QVERIFY(!sheet.contains(QLatin1String("${")));
        QVERIFY(OrbelinStyle().fontNames().isEmpty());
    }

    void installForBrand_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<bool>("sheet");
        // Tells whether the critical icon has to be our own picture, not the one of the platform
        // style.
        QTest::addColumn<bool>("proxy");
        QTest::newRow("velto") << "velto" << true << true;
        QTest::newRow("orbelin") << "orbelin" << true << false;
        QTest::newRow("lumbrin") << "lumbrin" << true << false;
        // An unknown brand installs neither a sheet nor a style.
        QTest::newRow("other") << "other" << false << false;
    }

    void installForBrand()
    {
        QFETCH(QString, brand);
        QFETCH(bool, sheet);
        QFETCH(bool, proxy);
        LogCapture log;
        auto *app = qApp;
        // The application outlives each row. Without this reset, the velto row's sheet and icons
        // would still be in place when orbelin is checked.
        app->setStyleSheet(QString());
        app->setStyle(QStringLiteral("Fusion"));
        ConfigurationManager config;
        config.load(QStringLiteral(":/config.json"));
        // Set after load(), so that the brand of the loaded configuration does not replace the
        // row's.
        config.setString(QStringLiteral("brand/brand"), brand);
        AppLocations locations(&config);
        Style::installForBrand(app, &locations);
        QCOMPARE(!app->styleSheet().isEmpty(), sheet);
        // With a sheet, the application's style wraps the installed one: ask it.
        const QImage critical = app->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48).toImage();
        const QImage picture = messageBoxIcon(2).toImage();
        // QImage comparison takes the pixel format into account, so both are converted first;
        // otherwise equal pictures could count as different. For brands without the proxy the
        // pictures must differ.
        QCOMPARE(critical.convertToFormat(QImage::Format_ARGB32) == picture.convertToFormat(QImage::Format_ARGB32),
                 proxy);
        QVERIFY(!log.texts().join('\n').contains("Unable to find expansion"));
    }

    void veltoFontIsRegistered()
    {
        VeltoStyle().apply(qApp);
        QCOMPARE(VeltoStyle().fontNames(), QStringList({"velto_univers_430_regular"}));
        // addApplicationFont() returns -1 for a file it cannot load, so this also shows that the
        // name listed by fontNames() belongs to a usable font resource.
        const int id = QFontDatabase::addApplicationFont(":/res/fonts/velto_univers_430_regular.ttf");
        QVERIFY(id >= 0);
        QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
    }

    void messageBoxIcons_data()
    {
        QTest::addColumn<int>("pixmap");
        QTest::addColumn<int>("kind");
        QTest::newRow("information") << int(QStyle::SP_MessageBoxInformation) << 0;
        QTest::newRow("warning") << int(QStyle::SP_MessageBoxWarning) << 1;
        // Compared with kind 1, while installForBrand() compares the critical icon with kind 2.
        // Both hold as long as the two kinds give the same picture.
        QTest::newRow("critical shows the warning picture") << int(QStyle::SP_MessageBoxCritical) << 1;
        QTest::newRow("question") << int(QStyle::SP_MessageBoxQuestion) << 3;
    }

    void messageBoxIcons()
    {
        QFETCH(int, pixmap);
        QFETCH(int, kind);
        ProxyStyle style;
        // Asks the style directly, without an application sheet around it. The picture must fit
        // into 48 by 48: a larger one would be scaled down and no longer be equal.
        const QImage shown = style.standardIcon(QStyle::StandardPixmap(pixmap)).pixmap(48, 48).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 messageBoxIcon(kind).toImage().convertToFormat(QImage::Format_ARGB32));
    }

    void otherIconsComeFromThePlatform()
    {
        ProxyStyle style;
        // Icons other than the message-box ones are passed on to the underlying style and must not
        // come back empty.
        QVERIFY(!style.standardIcon(QStyle::SP_DirIcon).isNull());
        // A number outside the known kinds gives a null pixmap, not some default picture.
        QVERIFY(messageBoxIcon(7).isNull());
    }
};

CORVANE_GUI_TEST_MAIN(TestStyle)
#include "tst_style.moc"
