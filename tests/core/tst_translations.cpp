// The German interface as a user sees it on a German system, and the shipped
// catalogues' faithfulness to their source texts.

#include "FakeWifiSource.h"
#include "TestMain.h"

#include "connection/ILoginRI.h"
#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"
#include "core/KnownNetwork.h"
#include "core/TextUtil.h"
#include "mainui/LoginView.h"
#include "passwords/SuggestPasswordDialog.h"
#include "sync/SyncAction.h"
#include "syncui/FolderCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QRegularExpression>

#include <functional>

using TextSource = std::function<QString()>;
Q_DECLARE_METATYPE(TextSource)

namespace {

struct CatalogueMessage
{
    QByteArray context;
    QByteArray source;
    QStringList translations; // one per plural form
};

quint32 readLength(const QByteArray &data, int &pos)
{
    if (pos + 4 > data.size())
        return 0xffffffffu;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + pos);
    pos += 4;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Reads the message block of a compiled catalogue: every message with its
// context, source text and translations. Returns false on a malformed file.
bool readCatalogue(const QString &path, QList<CatalogueMessage> *messages)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    static const uchar magic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                    0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    if (data.size() < 16 || memcmp(data.constData(), magic, 16) != 0)
        return false;
    int pos = 16;
    while (pos + 5 <= data.size()) {
        const uchar blockTag = uchar(data.at(pos++));
        const quint32 blockLength = readLength(data, pos);
        if (blockLength > quint32(data.size() - pos))
            return false;
        if (blockTag != 0x69) { // not the message block
            pos += int(blockLength);
            continue;
        }
        const int end = pos + int(blockLength);
        CatalogueMessage message;
        while (pos < end) {
            const uchar tag = uchar(data.at(pos++));
            if (tag == 1) { // end of one message
                messages->append(message);
                message = CatalogueMessage();
                continue;
            }
            if (tag == 9) // obsolete marker without data
                continue;
            const quint32 length = readLength(data, pos);
            if (tag == 3 && length == 0xffffffffu) {
                message.translations << QString();
                continue;
            }
            if (length > quint32(end - pos))
                return false;
            const QByteArray bytes = data.mid(pos, int(length));
            pos += int(length);
            switch (tag) {
            case 3: { // UTF-16, big-endian
                QString text;
                for (int i = 0; i + 1 < bytes.size(); i += 2)
                    text += QChar(ushort((uchar(bytes.at(i)) << 8) | uchar(bytes.at(i + 1))));
                message.translations << text;
                break;
            }
            case 6: message.source = bytes; break;
            case 7: message.context = bytes; break;
            default: break; // comment, obsolete fields
            }
        }
    }
    return true;
}

// What must survive translation: "${NAME}" variables and %1…%99 / %n arguments.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\$\\{[^}]*\\}|%L?[0-9]{1,2}|%n"));
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private:
    ConfigurationManager m_config;

private slots:
    void initTestCase()
    {
        m_config.load(QStringLiteral(":/config.json"));
        m_config.setString(QStringLiteral("ui/language"), QStringLiteral("de"));
        BrandingTranslator::install(&m_config);
    }

    void cleanupTestCase() { BrandingTranslator::removeInstalled(); }

    void germanTexts_data()
    {
        QTest::addColumn<TextSource>("text");
        QTest::addColumn<QString>("expected");
        const auto tr = [](const char *context, const char *source, int n = -1) {
            return TextSource([=] { return QCoreApplication::translate(context, source, nullptr, n); });
        };
        QTest::newRow("login step") << TextSource([] { return loginStepText(ILoginRI::CALCULATING_KEYS); })
                                    << "Schlüssel werden berechnet ...";
        QTest::newRow("login option") << tr("LoginView", "Login automatically when ${APP_NAME} starts")
                                      << "Automatisch anmelden, wenn Calvenor Corvane Client startet";
        QTest::newRow("login error with link")
            << tr("LoginView", "Account locked. &nbsp;&nbsp;&nbsp;<a href=\"${URL_SUPPORT}\" style=\"color: black;\">"
                               "More &gt;</a>")
            << "Konto gesperrt. &nbsp;&nbsp;&nbsp;<a href=\"https://www.calvenor.example/corvane/help/support.html\" "
               "style=\"color: black;\">Mehr &gt;</a>";
        QTest::newRow("tray entry") << tr("GlobalActions", "Quit ${APP_NAME}") << "Calvenor Corvane Client beenden";
        QTest::newRow("tray message, one") << tr("GlobalActions", "%n change(s) in your ${SERVICE_NAME}", 1)
                                           << "1 Änderung in Ihrem Corvane";
        QTest::newRow("tray message, many") << tr("GlobalActions", "%n change(s) in your ${SERVICE_NAME}", 3)
                                            << "3 Änderungen in Ihrem Corvane";
        QTest::newRow("sync status")
            << TextSource([] { return SyncAction::actionStatusText(SyncAction::WARN_FILE_NAME_TOO_LONG); })
            << "Die Datei wird nicht synchronisiert, da ihr Name zu lang ist. Die maximale Länge beträgt 128 Zeichen.";
        // The German catalogue links the help pages without a language suffix.
        QTest::newRow("sync help address")
            << TextSource([] { return SyncAction::actionStatusHelpUrl(SyncAction::WARN_FILE_NAME_TOO_LONG); })
            << "https://www.calvenor.example/corvane/help/syncing.html";
        QTest::newRow("folder refusal") << TextSource([] {
            return FolderCheck(nullptr, QString()).check(QString(), false).refusal;
        }) << "Es wurde kein lokaler Ordner ausgewählt.";
        QTest::newRow("brand key text")
            << tr("VeltoTwoFactorView", "LABEL_2FA_ITAN_LOCKED_PERM_TEXT")
            << "Ihre TAN-Liste wurde aus Sicherheitsgründen dauerhaft gesperrt.<br />Zum Entsperren wenden Sie sich "
               "bitte an Ihren Kundenservice oder rufen Sie +00 000 0000 0000 an.";
        QTest::newRow("password safe") << tr("PasswordsView", "Used %1 passwords of %2 available")
                                       << "%1 von %2 verfügbaren Passwörtern verwendet";
        QTest::newRow("dialog button") << TextSource([] {
            SuggestPasswordDialog dialog;
            auto *cancel = dialog.findChild<QAbstractButton *>(QStringLiteral("cancelButton"));
            return cancel ? cancel->text() : QStringLiteral("(no cancel button)");
        }) << "Abbrechen";
    }

    void germanTexts()
    {
        QFETCH(TextSource, text);
        QFETCH(QString, expected);
        QCOMPARE(text(), expected);
    }

    // Times kept as text must read back on a German system, where Qt writes
    // German day and month names into its text date form.
    void germanSystemKeepsTimes_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("UTC") << QDateTime(QDate(2026, 12, 18), QTime(1, 17, 50), Qt::UTC);
        QTest::newRow("local time") << QDateTime(QDate(2026, 3, 2), QTime(23, 5, 0), Qt::LocalTime);
    }

    void germanSystemKeepsTimes()
    {
        QFETCH(QDateTime, when);
        QCOMPARE(QLocale::system().name(), QStringLiteral("de_DE"));
        QCOMPARE(QDateTime::fromString(textDate(when), Qt::TextDate), when);

        // A network's last connection survives a restart.
        ConfigurationManager config;
        FakeWifiSource source;
        source.report(QStringLiteral("net"), QStringLiteral("Home"), false);
        KnownNetwork(QStringLiteral("net"), &source, config.group(QStringLiteral("wifi/net"))).setLastConnected(when);
        const KnownNetwork restarted(QStringLiteral("net"), &source, config.group(QStringLiteral("wifi/net")));
        QCOMPARE(restarted.lastConnected(), when.toUTC());
    }

    void cataloguesKeepPlaceholders_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QByteArray>("knownSource");
        QTest::newRow("application, German") << ":/trl/sync_de.qm" << QByteArray("${APP_NAME} runs already");
        QTest::newRow("brand, German") << ":/trl/velto_de.qm" << QByteArray("LABEL_2FA_MTAN_LOCKED_TEXT");
        QTest::newRow("brand, English") << ":/trl/velto_en.qm" << QByteArray("Help: ${URL_HELP}");
    }

    void cataloguesKeepPlaceholders()
    {
        QFETCH(QString, catalogue);
        QFETCH(QByteArray, knownSource);
        QList<CatalogueMessage> messages;
        QVERIFY(readCatalogue(catalogue, &messages));
        bool sawKnown = false;
        QStringList faults;
        for (const CatalogueMessage &message : messages) {
            sawKnown = sawKnown || message.source == knownSource;
            const QString source = QString::fromUtf8(message.source);
            for (const QString &translation : message.translations) {
                if (translation.isEmpty())
                    faults << QStringLiteral("%1: '%2' has no translation").arg(QString::fromUtf8(message.context), source);
                else if (placeholders(translation) != placeholders(source))
                    faults << QStringLiteral("%1: '%2' -> '%3'").arg(QString::fromUtf8(message.context), source, translation);
            }
        }
        QVERIFY2(sawKnown, "the catalogue was not read");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

int main(int argc, char *argv[])
{
    // A German system: Qt reads its formats from the environment once.
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LC_ALL", "de_DE.UTF-8");
    TestEnvironment testEnvironment;
    QApplication app(argc, argv);
    TestTranslations tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_translations.moc"
