// The list of synchronized folders in the real client window: a click on any
// part of a row (its picture, its name, its status line) and the arrow keys
// move the detail pane and the highlight to that row.

#include "DevService.h"
#include "RealClient.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRect>

namespace {

const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";

QString page(int position)
{
    return QStringLiteral("WizardView::showPage: position %1 of 5").arg(position);
}

QString shown(int row)
{
    return QStringLiteral("FileSyncSettingsView::showCurrentRow: row: %1 ").arg(row);
}

struct RowPlace
{
    QRect rect;
    QMap<QString, QPoint> parts;
};

// The last places the list logged for each row.
QMap<int, RowPlace> rowPlaces(const QString &log)
{
    QMap<int, RowPlace> rows;
    const QRegularExpression line(
        QStringLiteral("FileSyncSettingsView::rowPlaces: row: (\\d+) setting: \\d+ rect@(-?\\d+),(-?\\d+),(\\d+),(\\d+)(.*)"));
    const QRegularExpression part(QStringLiteral(" (\\w+)@(-?\\d+),(-?\\d+)"));
    auto it = line.globalMatch(log);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        RowPlace place;
        place.rect = QRect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
        auto parts = part.globalMatch(m.captured(6));
        while (parts.hasNext()) {
            const QRegularExpressionMatch p = parts.next();
            place.parts.insert(p.captured(1), QPoint(p.captured(2).toInt(), p.captured(3).toInt()));
        }
        rows.insert(m.captured(1).toInt(), place);
    }
    return rows;
}

} // namespace

class TestSyncFoldersMouse : public QObject
{
    Q_OBJECT

private:
    DevService m_service;
    std::unique_ptr<RealClient> m_client;

    void addTeamSafe(const QString &id, const QString &name)
    {
        const QJsonObject answer = m_service.control(
            QStringLiteral("/__control/safe"),
            {{"safe_id", id},          {"safe_type", "TEAMSAFE"},   {"safe_name", name},
             {"access", "rcud"},       {"storage_quota", 1073741824}, {"has_trash", true},
             {"role_type", 1},         {"expiry_date", "2099-12-31 23:59:59"},
             {"members", QJsonArray{"plain"}}});
        QVERIFY(answer.value("ok").toBool());
    }

    // Where the highlight shows: a corner of the row away from its texts.
    static QPoint corner(const RowPlace &place) { return place.rect.topRight() + QPoint(-3, 3); }

private slots:
    void initTestCase()
    {
        const QString missing = RealClient::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY2(m_service.start(kAccounts), qPrintable(m_service.error()));
        addTeamSafe("team-a", "Alpha team");
        addTeamSafe("team-b", "Beta team");
        m_client = std::make_unique<RealClient>(m_service.url(), m_service.caCertificatePath());
        QSettings settings(m_client->settingsPath(), QSettings::IniFormat);
        settings.setValue("account/save_username", true);
        settings.setValue("account/saved_username", "plain");
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && m_client)
            qInfo("client log:\n%s", qPrintable(m_client->log().right(6000)));
    }

    // A wrong password first: the focus stays in the password field, where
    // the right one is typed over it. The first login's wizard then makes
    // one setting per safe.
    void settingsFromTheWizard()
    {
        QVERIFY(m_client->start());
        int mark = 0;
        QVERIFY(m_client->waitForLog(mark, "R9Application::on_getClientVersion: current:"));
        mark = m_client->mark();
        RealClient::xdotool({"type", "--delay", "40", "wrong-pw"});
        RealClient::key("Return");
        QVERIFY(m_client->waitForLog(mark, "LoginView::showProgress: msg: 'Invalid username or password'"));
        mark = m_client->mark();
        RealClient::key("ctrl+a");
        RealClient::xdotool({"type", "--delay", "40", "plain-pw"});
        RealClient::key("Return");
        QVERIFY(m_client->waitForLog(mark, page(1)));
        for (int position = 2; position <= 5; ++position) {
            RealClient::key("Right");
            QVERIFY(m_client->waitForLog(mark, page(position)));
        }
        RealClient::key("Return");
        QVERIFY(m_client->waitForLog(mark, "FileSyncSettingsView::on_syncSettingsDataChanged: rows: 3"));
        QVERIFY(m_client->stop());
    }

    void clicksOnEveryPartOfARowAndKeys()
    {
        {
            // The next login opens on File Safe, Synchronized Folders.
            QSettings settings(m_client->settingsPath(), QSettings::IniFormat);
            settings.setValue("state/MainView:MainView/TAB_TO_SHOW", 1);
            settings.setValue("state/MainFileSafeView:MainFileSafeView/TAB_TO_SHOW", 1);
        }
        int mark = m_client->mark();
        QVERIFY(m_client->start());
        QVERIFY(m_client->waitForLog(mark, "R9Application::on_getClientVersion: current:"));
        RealClient::xdotool({"type", "--delay", "40", "plain-pw"});
        RealClient::key("Return");
        QVERIFY(m_client->waitForLog(mark, QRegularExpression("FileSyncSettingsView::rowPlaces: row: 2 ")));
        // The rows settle once the window is laid out; their last places count.
        QMap<int, RowPlace> places;
        QVERIFY(QTest::qWaitFor(
            [&]() {
                places = rowPlaces(m_client->log().mid(mark));
                return places.size() == 3 && places.value(2).parts.size() == 3
                       && places.value(0).rect.bottom() < places.value(1).rect.top();
            },
            RealClient::kStepMs));

        // Each part of a row, on each row in turn: the pane shows that row's
        // setting (the list says so) and the row alone is highlighted.
        const QStringList parts{"fileSpaceIcon", "fileSpaceName", "detailsLabel"};
        for (const QString &part : parts) {
            for (int row : {1, 2, 0}) {
                QVERIFY2(places.value(row).parts.contains(part), qPrintable(part));
                mark = m_client->mark();
                RealClient::click(places.value(row).parts.value(part));
                QVERIFY2(m_client->waitForLog(mark, shown(row)),
                         qPrintable(QStringLiteral("%1 of row %2").arg(part).arg(row)));
                if (RealClient::pixel(corner(places.value(row))).isEmpty())
                    continue; // no ImageMagick to look at the screen
                // Once repainted, the two other rows look alike and this one differs.
                QVERIFY2(QTest::qWaitFor(
                             [&]() {
                                 const QString other = RealClient::pixel(corner(places.value((row + 1) % 3)));
                                 return RealClient::pixel(corner(places.value((row + 2) % 3))) == other
                                        && RealClient::pixel(corner(places.value(row))) != other;
                             },
                             RealClient::kStepMs),
                         qPrintable(QStringLiteral("highlight of row %1").arg(row)));
            }
        }

        // The keys move the pane as the mouse does (the last click left row 0).
        for (const auto &step : {qMakePair(QStringLiteral("Down"), 1), qMakePair(QStringLiteral("Down"), 2),
                                 qMakePair(QStringLiteral("Up"), 1)}) {
            mark = m_client->mark();
            RealClient::key(step.first);
            QVERIFY2(m_client->waitForLog(mark, shown(step.second)), qPrintable(step.first));
        }

        QVERIFY(m_client->stop());
    }
};

CORVANE_TEST_MAIN(TestSyncFoldersMouse)
#include "tst_syncfoldersmouse.moc"
