// The status and progress cells of the history, and the list utility.

#include "TestMain.h"
#include "UrlRecorder.h"

#include "syncui/ActivityProgressBarView.h"
#include "syncui/ActivityStatusView.h"
#include "syncui/IndexOfMax.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>

namespace {

// The help links are substitution variables until the brand fills them in.
class LinkTranslator : public QTranslator
{
public:
    // Answers only when context and source text both match. For anything else it returns a null
    // string, on which Qt falls back to the source text, so the words compared in the tests stay
    // English.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QLatin1String(context) == QLatin1String("SyncAction")
            && QLatin1String(sourceText) == QLatin1String("${URL_FILE_NOT_SYNCING}"))
            return QStringLiteral("https://help.example/not-syncing");
        return QString();
    }
    // No translation file is loaded, so the base class would report an empty translator. Returning
    // false makes Qt treat it as one with content.
    bool isEmpty() const override { return false; }
};

} // namespace

class ActivityViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a status, its word, whether the info button is shown, and the style class. An
    // empty class means that none may be set.
    void statusWordButtonAndClass_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("styleClass");
        QTest::newRow("-1 undefined") << -1 << "Undefined" << false << "unknown";
        QTest::newRow("1 ok") << 1 << "Ok" << false << "";
        QTest::newRow("11 syncing") << 11 << "Syncing" << true << "unknown";
        QTest::newRow("20 warning") << 20 << "Warning" << true << "unknown";
        QTest::newRow("41 checksum") << 41 << "Checksum error" << true << "unknown";
        // The edge between the classes: 41 is still "unknown", 100 has a button but no class, and
        // 101 is the first row with "error".
        QTest::newRow("100 neither") << 100 << "Error" << true << "";
        QTest::newRow("101 error") << 101 << "Internal error" << true << "error";
        QTest::newRow("302 failed") << 302 << "Failed" << true << "error";
    }

    void statusWordButtonAndClass()
    {
        QFETCH(int, status);
        QFETCH(QString, word);
        QFETCH(bool, button);
        QFETCH(QString, styleClass);
        ActivityStatusView view;
        // A cell that showed an error before must lose its class.
        view.setStatus(302, QString());
        view.setStatus(status, QString());
        auto *label = view.findChild<QLabel *>(QStringLiteral("statusLabel"));
        QCOMPARE(label->text(), word);
        // The view is never shown here, so isVisible() would be false for each child. isHidden()
        // reports whether the button itself was hidden.
        QCOMPARE(!view.findChild<QPushButton *>(QStringLiteral("infoButton"))->isHidden(), button);
        // The property is a string list, so an empty expected class has to become an empty list
        // and not a list holding one empty string.
        QCOMPARE(label->property("class").toStringList(),
                 styleClass.isEmpty() ? QStringList() : QStringList{styleClass});
    }

    void reasonIsTextInTheToolTip()
    {
        ActivityStatusView view;
        view.setStatus(302, QStringLiteral("<img src=x> & more"));
        // Angle brackets and the ampersand must arrive escaped, because a tool tip may be rendered
        // as rich text and would otherwise treat the reason as markup.
        QVERIFY(view.toolTip().contains(QStringLiteral("(&lt;img src=x&gt; &amp; more)")));
        QVERIFY(!view.toolTip().contains(QStringLiteral("<img")));
    }

    void infoButtonOpensTheLinkOrExplains()
    {
        LinkTranslator translator;
        QCoreApplication::installTranslator(&translator);
        UrlRecorder recorder;
        // Routes https links to the recorder, so the click is noted and no browser opens.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");

        ActivityStatusView view;
        view.show();
        auto *button = view.findChild<QPushButton *>(QStringLiteral("infoButton"));
        view.setStatus(22, QString());
        QCOMPARE(button->toolTip(), QStringLiteral("See: https://help.example/not-syncing"));
        button->click();
        QCOMPARE(recorder.urls, (QList<QUrl>{QUrl(QStringLiteral("https://help.example/not-syncing"))}));

        // Without a link the button explains instead of opening anything;
        // its tool tip keeps the earlier link.
        view.setStatus(302, QString());
        button->click();
        QCOMPARE(recorder.urls.size(), 1);
        // QToolTip::text() returns text only while a tip is on display, so this also shows that
        // the click brought up the view's own tip.
        QCOMPARE(QToolTip::text(), view.toolTip());
        QCOMPARE(button->toolTip(), QStringLiteral("See: https://help.example/not-syncing"));

        // Handler and translator are registered for the whole process, while the objects behind
        // them are locals of this test, so both registrations are withdrawn before it returns.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCoreApplication::removeTranslator(&translator);
    }

    void barScalesByteCounts_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        const qint64 gib = qint64(1) << 30;
        QTest::newRow("small exact") << qint64(100) << qint64(1000) << 1000 << 100;
        // 2147483647 is the largest int and the last total that is still counted in bytes. Above
        // it, maximum and value both switch to KiB.
        QTest::newRow("2 GiB - 1 exact") << qint64(5) << 2 * gib - 1 << int(2 * gib - 1) << 5;
        // 5368709120 bytes shifted right by 10 give a maximum of 5242880, and 4 GiB done give a
        // value of 4194304.
        QTest::newRow("5 GiB in KiB") << 4 * gib << 5 * gib << int(5 * (gib >> 10)) << int(4 * (gib >> 10));
        // More done than expected is held at the maximum, so 7 of 5 GiB also gives 5242880.
        QTest::newRow("done beyond total") << 7 * gib << 5 * gib << int(5 * (gib >> 10)) << int(5 * (gib >> 10));
        QTest::newRow("negative") << qint64(-1) << qint64(-1) << 0 << 0;
    }

    void barScalesByteCounts()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QCOMPARE(ActivityProgressBarView::scaledMaximum(total), maximum);
        // The value is computed with the total as well, because the total decides the unit and the
        // upper limit.
        QCOMPARE(ActivityProgressBarView::scaledValue(done, total), value);
    }

    void indexOfMaxPicksTheFirstLargest_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("index");
        QTest::newRow("tie") << QList<int>{3, 7, 7, 1} << 1;
        QTest::newRow("empty") << QList<int>() << -1;
        QTest::newRow("one") << QList<int>{-4} << 0;
        // The largest value, -2, is below zero, so a search that starts from 0 instead of from the
        // first element would find nothing.
        QTest::newRow("negatives") << QList<int>{-9, -2, -5} << 1;
        QTest::newRow("last") << QList<int>{1, 2, 3} << 2;
    }

    void indexOfMaxPicksTheFirstLargest()
    {
        QFETCH(QList<int>, values);
        QFETCH(int, index);
        QCOMPARE(indexOfMax(values), index);
    }
};

CORVANE_GUI_TEST_MAIN(ActivityViewsTest)
#include "tst_activityviews.moc"
