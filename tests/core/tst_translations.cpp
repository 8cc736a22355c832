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
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>

#include <algorithm>
#include <functional>

using TextSource = std::function<QString()>;
// QFETCH reads a column back through its metatype, so std::function must be registered before
// TextSource can serve as a test data column.
Q_DECLARE_METATYPE(TextSource)

namespace {

struct CatalogueMessage
{
    // Context and source stay as the raw bytes of the catalogue. They can be handed straight to
    // translate() as lookup keys and are turned into QString with fromUtf8 only for messages and
    // comparisons.
    QByteArray context;
    QByteArray source;
    QStringList translations; // one per plural form
};

// Reads four bytes at pos as a big-endian number and moves pos past them: 00 00 01 02 gives 258.
// With fewer than four bytes left it returns 0xffffffff and leaves pos alone. The same value read
// from the file marks an absent translation, so callers must test for it before treating the
// result as a size.
quint32 readLength(const QByteArray &data, int &pos)
{
    if (pos + 4 > data.size())
        return 0xffffffffu;
    // Through plain char, a byte of 0x80 or more could turn negative and spoil the upper bits of
    // the sum. The cast to quint32 before each shift likewise keeps the top byte out of the sign
    // bit of an int.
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
    // The size is tested first so that memcmp cannot read past the end of a shorter file.
    if (data.size() < 16 || memcmp(data.constData(), magic, 16) != 0)
        return false;
    int pos = 16;
    // A block starts with one tag byte and four length bytes, hence the 5. Fewer bytes than that
    // at the end of the file are ignored and still count as a successful read.
    while (pos + 5 <= data.size()) {
        const uchar blockTag = uchar(data.at(pos++));
        const quint32 blockLength = readLength(data, pos);
        // Compared with what is left rather than added to pos, so a huge length cannot overflow.
        // Once this holds, the length also fits an int, which the casts below rely on.
        if (blockLength > quint32(data.size() - pos))
            return false;
        if (blockTag != 0x69) { // not the message block
            pos += int(blockLength);
            continue;
        }
        const int end = pos + int(blockLength);
        // Fields gather here until the end tag appends the message and clears it. Without the
        // reset, the translations of one message would pile up in the next. Fields with no end tag
        // after them are never handed out.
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
            // An absent translation carries this length and no bytes. It is kept as a null string,
            // so the plural forms stay in position and cataloguesKeepPlaceholders can report the
            // gap. This has to come before the length check below, which would reject the file.
            if (tag == 3 && length == 0xffffffffu) {
                message.translations << QString();
                continue;
            }
            // Measured against the end of this block, not of the file, so a wrong length cannot
            // swallow bytes of the following block.
            if (length > quint32(end - pos))
                return false;
            const QByteArray bytes = data.mid(pos, int(length));
            pos += int(length);
            switch (tag) {
            case 3: { // UTF-16, big-endian
                QString text;
                // Each pair of bytes makes one UTF-16 unit: 00 E4 becomes 0x00E4, the letter ä. A
                // character outside the basic plane arrives as two units and needs no special
                // care. The condition i + 1 < size leaves out an odd last byte.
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
    // One or two digits are taken together, so %12 is one argument and not %1 followed by a 2. A
    // bare percent sign does not count: "(%1%)" yields just %1. The L form is the one QString::arg
    // formats by locale.
    static const QRegularExpression pattern(QStringLiteral("\\$\\{[^}]*\\}|%L?[0-9]{1,2}|%n"));
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    // Sorting makes two lists comparable by content and count alone, since a translation may put
    // %2 before %1.
    found.sort();
    return found;
}

// Every argument as often as in the source and every variable of the source;
// a translation may name more (the German names the service where the
// English does not), as the variables are expanded after translation.
bool keepsPlaceholders(const QString &source, const QString &translation)
{
    // Takes its list by value and drops the ${...} entries, leaving the caller's list whole for
    // the variable check below. The remaining arguments keep their sorted order, so a plain
    // comparison of the lists is enough.
    const auto arguments = [](QStringList list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const QString &p) { return p.startsWith(QLatin1Char('$')); }),
                   list.end());
        return list;
    };
    const QStringList from = placeholders(source);
    const QStringList to = placeholders(translation);
    if (arguments(from) != arguments(to))
        return false;
    // Variables are tested for presence, not for number. A source with ${SERVICE_NAME} fails if
    // the translation has none, passes if it has two, and a further ${APP_NAME} in the translation
    // does no harm.
    for (const QString &p : from)
        if (p.startsWith(QLatin1Char('$')) && !to.contains(p))
            return false;
    return true;
}

// Every text key of every shipped catalogue: its context and key.
QList<QPair<QByteArray, QByteArray>> textKeys()
{
    // The order of this list matters: the child prints its texts in it and textKeysNeverShow
    // matches them by index, each process building the list for itself. Both must therefore go
    // through this same function.
    QList<QPair<QByteArray, QByteArray>> keys;
    for (const QString &name : QDir(QStringLiteral(":/trl")).entryList({QStringLiteral("*.qm")})) {
        QList<CatalogueMessage> messages;
        readCatalogue(QStringLiteral(":/trl/") + name, &messages);
        // The brand's catalogues may word the same key in several languages, so a pair of context
        // and key is taken just once. The same key in another context counts as a separate entry,
        // because translate() looks up by both.
        for (const CatalogueMessage &message : qAsConst(messages))
            if (message.source.startsWith("LABEL_") && !keys.contains({message.context, message.source}))
                keys << qMakePair(message.context, message.source);
    }
    return keys;
}

// Environment variable that tells main() to act as the child. textKeysNeverShow sets it, and its
// presence alone decides, not its value.
const char keysChild[] = "CORVANE_TEXT_KEYS_CHILD";

// The child: the client's translators for the system's own languages, and
// every key's text as it would reach the screen, one "context\tkey\ttext" a line.
int showTextKeys(int argc, char *argv[])
{
    TestEnvironment testEnvironment;
    QCoreApplication app(argc, argv);
    ConfigurationManager config;
    // Unlike initTestCase, nothing sets ui/language here, so that the locale passed by the parent
    // can decide the language.
    config.load(QStringLiteral(":/config.json"));
    BrandingTranslator::install(&config);
    QTextStream out(stdout);
    // The parent decodes the output as UTF-8. Under a locale such as C the stream's default codec
    // could not be relied on for umlauts.
    out.setCodec("UTF-8");
    // A line break inside a text would split its entry over two lines and upset the parent's
    // matching by line number, so it becomes a space. The parent does the same to its expected
    // text before comparing.
    for (const auto &key : textKeys())
        out << key.first << '\t' << key.second << '\t'
            << QCoreApplication::translate(key.first.constData(), key.second.constData()).replace('\n', ' ') << '\n';
    return 0;
}

} // namespace

// Qt Test runs initTestCase first, then each test slot once per row of its _data slot. germanTexts
// and the folder and status texts it calls depend on the installed translators; the catalogue
// tests load their own QTranslator or read the file directly and so see the raw entries.
class TestTranslations : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class. It is handed to the translators by address and is used
    // again for the expected wording in textKeysNeverShow, so it must outlive them;
    // cleanupTestCase removes the installed ones while it still exists.
    ConfigurationManager m_config;

private slots:
    void initTestCase()
    {
        m_config.load(QStringLiteral(":/config.json"));
        // Has to be in place before install(), so that the German catalogues are asked for
        // explicitly rather than through the system locale.
        m_config.setString(QStringLiteral("ui/language"), QStringLiteral("de"));
        BrandingTranslator::install(&m_config);
    }

    void cleanupTestCase() { BrandingTranslator::removeInstalled(); }

    // Each row holds a function instead of a finished text, so the lookup runs inside germanTexts
    // itself. This also lets plain catalogue lookups stand beside texts fetched through the
    // client's own functions, and delays building the dialog until its row is run.
    void germanTexts_data()
    {
        QTest::addColumn<TextSource>("text");
        QTest::addColumn<QString>("expected");
        // With n left at -1, translate() makes no plural choice and leaves %n alone. The captured
        // pointers remain valid after this function returns because every call passes string
        // literals.
        const auto tr = [](const char *context, const char *source, int n = -1) {
            return TextSource([=] { return QCoreApplication::translate(context, source, nullptr, n); });
        };
        QTest::newRow("login step") << TextSource([] { return loginStepText(ILoginRI::CALCULATING_KEYS); })
                                    << "Schlüssel werden berechnet ...";
        // The expected text has the variable already filled in, so this covers both the
        // translation and the expansion after it. The rows of cataloguesHoldAgreedWording, in
        // contrast, expect ${...} unchanged.
        QTest::newRow("login option") << tr("LoginView", "Login automatically when ${APP_NAME} starts")
                                      << "Automatisch anmelden, wenn Calvenor Corvane Client startet";
        QTest::newRow("login error with link")
            << tr("LoginView", "Account locked. &nbsp;&nbsp;&nbsp;<a href=\"${URL_SUPPORT}\" style=\"color: black;\">"
                               "More &gt;</a>")
            << "Konto gesperrt. &nbsp;&nbsp;&nbsp;<a href=\"https://www.calvenor.example/corvane/help/support.html\" "
               "style=\"color: black;\">Mehr &gt;</a>";
        QTest::newRow("server identity not verified")
            << tr("LoginView", "The identity of the ${SERVICE_NAME} server could not be verified.")
            << "Die Identität des Corvane-Servers konnte nicht überprüft werden.";
        QTest::newRow("certificate checks off")
            << tr("StatusBarView", "SSL errors are ignored: the server is not verified")
            << "SSL-Fehler werden ignoriert: Der Server wird nicht überprüft";
        QTest::newRow("tray entry") << tr("GlobalActions", "Quit ${APP_NAME}") << "Calvenor Corvane Client beenden";
        // The count picks the plural form and replaces %n: 1 must give "1 Änderung" and 3 "3
        // Änderungen", both from the one source text.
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
        // The source here is a key and not an English sentence. If no installed catalogue words
        // it, translate() returns the key itself and the comparison fails.
        QTest::newRow("brand key text")
            << tr("VeltoTwoFactorView", "LABEL_2FA_ITAN_LOCKED_PERM_TEXT")
            << "Ihre TAN-Liste wurde aus Sicherheitsgründen dauerhaft gesperrt.<br />Zum Entsperren wenden Sie sich "
               "bitte an Ihren Kundenservice oder rufen Sie +00 000 0000 0000 an.";
        QTest::newRow("password safe") << tr("PasswordsView", "Used %1 passwords of %2 available")
                                       << "%1 von %2 verfügbaren Passwörtern verwendet";
        // The button is found by its object name, which does not change with the language. If it
        // is gone, the substitute text makes the row fail with a readable reason instead of a
        // crash on a null pointer.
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
        // Both months differ from English in German, Dezember and März, so a reader that knew only
        // English names would fail. The times are whole seconds because the text form carries no
        // milliseconds, and the two rows cover both UTC and local time.
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("UTC") << QDateTime(QDate(2026, 12, 18), QTime(1, 17, 50), Qt::UTC);
        QTest::newRow("local time") << QDateTime(QDate(2026, 3, 2), QTime(23, 5, 0), Qt::LocalTime);
    }

    void germanSystemKeepsTimes()
    {
        QFETCH(QDateTime, when);
        // Guards the rest of the test: if main() had not brought about a German system locale, the
        // round trip below could succeed without meeting any German name.
        QCOMPARE(QLocale::system().name(), QStringLiteral("de_DE"));
        QCOMPARE(QDateTime::fromString(textDate(when), Qt::TextDate), when);

        // A network's last connection survives a restart.
        ConfigurationManager config;
        FakeWifiSource source;
        source.report(QStringLiteral("net"), QStringLiteral("Home"), false);
        // The first KnownNetwork is a temporary and is gone at the end of this statement. The
        // second is built on the same configuration group, so the time it reports can only have
        // come through the stored value, as it would after a restart.
        KnownNetwork(QStringLiteral("net"), &source, config.group(QStringLiteral("wifi/net"))).setLastConnected(when);
        const KnownNetwork restarted(QStringLiteral("net"), &source, config.group(QStringLiteral("wifi/net")));
        // QDateTime compares points in time, so converting to UTC does not alter what is expected
        // for the local time row.
        QCOMPARE(restarted.lastConnected(), when.toUTC());
    }

    // The wording agreed for the German interface and the velto brand, entry
    // by entry: a catalogue refreshed or edited by hand must keep it.
    void cataloguesHoldAgreedWording_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("expected");
        struct Row
        {
            const char *catalogue;
            const char *context;
            const char *source;
            const char *expected;
        };
        // The context is part of every entry: "Password Safe" is listed for both MainView and
        // MainSettingsView and can change in one alone. The same source may also differ by
        // catalogue, as "File Safe" is "Datei-Safe" in sync_de but "Persönlicher Safe" in
        // velto_de. Texts are compared exactly, down to spacing and capitals.
        static const Row rows[] = {
        {"sync_de", "MainView", "Password Safe", "Passwort Safe"},
        {"sync_de", "MainView", "File Safe", "Datei-Safe"},
        {"sync_de", "MainView", "Settings", "Einstellungen"},
        {"sync_de", "MainView", "There is an error in your configuration, please review.", "Ihre Konfiguration enthält Fehler. Bitte überprüfen Sie die Einstellungen."},
        {"sync_de", "SettingsSyncSettingView", "Local folder does not exist anymore", "Lokaler Ordner existiert nicht mehr"},
        {"sync_de", "SettingsSyncSettingView", "Insufficient permissions", "Nicht genügend Berechtigungen"},
        {"sync_de", "SettingsSyncSettingView", "${SERVICE_NAME} space is expired.", "Der ${SERVICE_NAME} Bereich ist abgelaufen."},
        {"sync_de", "SettingsSyncSettingView", "${SERVICE_NAME} space does not exist anymore.", "Der ${SERVICE_NAME} Bereich existiert nicht mehr."},
        {"sync_de", "SettingsSyncSettingView", "Encryption stopped", "Verschlüsselung gestoppt"},
        {"sync_de", "SettingsSyncSettingView", "Setting up encryption ...", "Verschlüsselung wird eingerichtet ..."},
        {"sync_de", "SettingsSyncSettingView", "Encryption component missing, please reinstall", "Verschlüsselungskomponente fehlt, bitte neu installieren"},
        {"sync_de", "SettingsSyncSettingView", "Encryption library missing, please reinstall", "Verschlüsselungsbibliothek fehlt, bitte neu installieren"},
        {"sync_de", "SettingsSyncSettingView", "Encryption library out-of-date, please reinstall", "Verschlüsselungsbibliothek veraltet, bitte neu installieren"},
        {"sync_de", "SettingsSyncSettingView", "Cannot run - Update \"Security & Privacy\" in \"System Preferences\"", "Aktualisieren Sie den Reiter \"Sicherheit\" in den \"Systemeinstellungen\""},
        {"sync_de", "SettingsSyncSettingView", "Unable to set up encryption (error %1).", "Die Verschlüsselung konnte nicht eingerichtet werden (fehler %1)."},
        {"sync_de", "SettingsSyncSettingView", "Get remote status ...", "Remote Status wird geladen ..."},
        {"sync_de", "SettingsSyncSettingView", "Collect status info ...", "Status Informationen werden gesammelt ..."},
        {"sync_de", "SettingsSyncSettingView", "Build sync actions ...", "Sync-Aktionen werden aufbereitet ..."},
        {"sync_de", "SettingsSyncSettingView", "Process sync actions ... (%1%)", "Sync-Aktionen werden ausgeführt ... (%1%)"},
        {"sync_de", "SettingsSyncSettingView", "Process sync actions ...", "Sync-Aktionen werden ausgeführt ..."},
        {"sync_de", "SettingsSyncSettingView", "Sync error (%1)", "Synchronisierungsfehler (%1)"},
        {"sync_de", "SettingsSyncSettingView", "%1 <b>(encrypted)</b>", "%1 <b>(verschlüsselt)</b>"},
        {"sync_de", "MainFileSafeView", "TabWidget", "TabWidget"},
        {"sync_de", "MainFileSafeView", "Cancel Sync", "Synchronisierung abbrechen"},
        {"sync_de", "MainFileSafeView", "Sync All", "Alle synchronisieren"},
        {"sync_de", "MainFileSafeView", "Activity", "Aktivitäten"},
        {"sync_de", "MainFileSafeView", "Synchronized Folders", "Synchronisierte Ordner"},
        {"sync_de", "SyncHistoryView", "Frame", "Frame"},
        {"sync_de", "SyncHistoryView", "from", "von"},
        {"sync_de", "SyncHistoryView", "to", "bis"},
        {"sync_de", "SyncHistoryView", "d.M.yyyy H:mm", "d.M.yyyy H:mm"},
        {"sync_de", "SyncHistoryView", "Refresh", "Aktualisieren"},
        {"sync_de", "SyncHistoryView", "Show today's activities", "Zeige heutige Aktivitäten"},
        {"sync_de", "SyncHistoryView", "Show yesterday's activities", "Zeige gestrige Aktivitäten"},
        {"sync_de", "SyncHistoryView", "Show last hour's activities", "Zeige Aktivitäten der letzten Stunde"},
        {"sync_de", "SyncHistoryView", "Show activities", "Zeige Aktivitäten"},
        {"sync_de", "SyncHistoryView", "Action", "Aktion"},
        {"sync_de", "SyncHistoryView", "Safe: Item", "Safe: Element"},
        {"sync_de", "SyncHistoryView", "Status", "Status"},
        {"sync_de", "SyncHistoryView", "Date/Time", "Datum/Zeit"},
        {"sync_de", "SyncHistoryView", "Copy path to clipboard", "Pfad in die Zwischenablage kopieren"},
        {"sync_de", "SyncHistoryView", "Show in File Manager", "Im Dateimanager anzeigen"},
        {"sync_de", "SyncHistoryView", "Show '%1' in File Manager", "'%1' in  File Manager öffnen"},
        {"sync_de", "MainSettingsView", "Frame", "Frame"},
        {"sync_de", "MainSettingsView", "General Settings", "Allgemeine Einstellungen"},
        {"sync_de", "MainSettingsView", "Start Minimized", "Minimiert starten"},
        {"sync_de", "MainSettingsView", "(window is not shown on application start)", "(Fenster wird beim Anwendungsstart nicht angezeigt)"},
        {"sync_de", "MainSettingsView", "Start ${APP_NAME} on System Startup", "${APP_NAME} beim Systemstart öffnen"},
        {"sync_de", "MainSettingsView", "Check for updates on startup", "Beim Start automatisch nach Updates suchen"},
        {"sync_de", "MainSettingsView", "Sync Frequency", "Synchronisierungs-Intervall"},
        {"sync_de", "MainSettingsView", "(interval between sync operations)", "(Zeit bis zum Start der nächsten automatischen Synchronisation)"},
        {"sync_de", "MainSettingsView", "0", "0"},
        {"sync_de", "MainSettingsView", "Allow access to encrypted files when not logged in", "Zugriff auf verschlüsselte Daten ohne Anmeldung zum ${SERVICE_NAME} erlauben"},
        {"sync_de", "MainSettingsView", "(if disabled, your files will only be available when you are connected to ${SERVICE_NAME})", "(Ist diese Option deaktiviert, sind die Dateien nur sichtbar, wenn Sie im ${SERVICE_NAME} angemeldet sind)"},
        {"sync_de", "MainSettingsView", "Wi-Fi settings", "Wi-Fi Einstellungen"},
        {"sync_de", "MainSettingsView", "Change...", "Ändern..."},
        {"sync_de", "MainSettingsView", "Password Safe", "Passwort Safe"},
        {"sync_de", "MainSettingsView", "TextLabel", "TextLabel"},
        {"sync_de", "MainSettingsView", "Auto unlock on application start", "Automatisch entsperren beim Anwendungsstart"},
        {"sync_de", "MainSettingsView", "Time-out until Password Safe locks", "Zeit bis Passwort Safe gesperrt wird"},
        {"sync_de", "MainSettingsView", "Time-out until Clipboard auto-erases", "Zeit bis Zwischenablage gelöscht wird"},
        {"sync_de", "MainSettingsView", "(After password was copied into Clipboard)", "(Nachdem das Passwort in die Zwischenablage gespeichert wurde)"},
        {"sync_de", "MainSettingsView", "Activated", "Aktiviert"},
        {"sync_de", "MainSettingsView", "Disabled", "Deaktiviert"},
        {"sync_de", "MainSettingsView", "minute", "Minute"},
        {"sync_de", "MainSettingsView", "minutes", "Minuten"},
        {"sync_de", "MainSettingsView", "hour", "Stunde"},
        {"sync_de", "MainSettingsView", "hours", "Stunden"},
        {"sync_de", "MainSettingsView", "second", "Sekunde"},
        {"sync_de", "MainSettingsView", "seconds", "Sekunden"},
        {"sync_de", "MainSettingsView", "Never lock automatically", "Nie automatisch sperren"},
        {"sync_de", "MainSettingsView", "enable", "aktivieren"},
        {"sync_de", "MainSettingsView", "disable", "deaktivieren"},
        {"sync_de", "MainSettingsView", "A logout is necessary to %1 Password Safe", "Ein Logout ist nötig um den Passwort Safe zu %1."},
        {"sync_de", "MainSettingsView", "Logout", "Abmelden"},
        {"velto_en", "MainView", "File Safe", "Personal Safe"},
        {"velto_de", "MainView", "File Safe", "Persönlicher Safe"},
        {"velto_de", "MainSettingsView", "A logout is necessary to %1 Password Safe", "Eine Abmeldung ist nötig um den Passwort Safe zu %1."},
        };
        // The source goes in as an argument of the format and never as the format itself, because
        // texts such as "Sync error (%1)" contain percent signs. The expected wording needs
        // fromUtf8 for its umlauts, while the catalogue names are plain ASCII.
        for (const Row &row : rows)
            QTest::addRow("%s %s: %s", row.catalogue, row.context, row.source)
                << QString::fromLatin1(row.catalogue) << QByteArray(row.context) << QByteArray(row.source)
                << QString::fromUtf8(row.expected);
    }

    void cataloguesHoldAgreedWording()
    {
        QFETCH(QString, catalogue);
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, expected);
        QTranslator translator;
        // This translator is not installed, so it answers from this one catalogue with no fallback
        // to another and no expansion of variables. A missing entry yields a null string, which
        // matches none of the expected texts.
        QVERIFY(translator.load(catalogue, QStringLiteral(":/trl")));
        QCOMPARE(translator.translate(context.constData(), source.constData()), expected);
    }

    // The velto brand speaks of its one personal safe where the wizard names
    // file and team safes, in both of its languages.
    void veltoWordsTheWizard_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("word");
        // These texts are lookup keys and must equal the wizard's source texts byte for byte,
        // markup and spaces included. The two questions differ only after "used by", so they share
        // this beginning.
        const QByteArray question = "The local folder \"%1\" <ul><li>is already synchronized</li><li>or contains a "
                                    "folder which is synchronized</li><li>or is within a folder which is "
                                    "synchronized</li></ul>with the file safe <b>\"%2\"</b> used by ";
        const QByteArray own = question + "<b>yourself</b>. <br/><br/>Do you want to replace that synchronization setting?";
        const QByteArray other = question + "${SERVICE_NAME} user <b>\"%3\"</b>. <br/><br/>Do you want to replace "
                                            "that synchronization setting?";
        const QByteArray description = "Select the space - Team-Space or Private Safe - you would like to "
                                       "synchronize. In the next step, you will be able to configure advanced "
                                       "settings for the new item.";
        for (const char *catalogue : {"velto_en", "velto_de"}) {
            // The English word lacks its first letter so that "Personal" and "personal" both
            // match. The German stem covers its endings, such as "Persönlicher" and
            // "Persönlichen".
            const QString word = QLatin1String(catalogue) == QLatin1String("velto_en") ? QStringLiteral("ersonal")
                                                                                        : QStringLiteral("Persönlich");
            QTest::addRow("%s own folder", catalogue) << catalogue << own << word;
            QTest::addRow("%s other user's folder", catalogue) << catalogue << other << word;
            QTest::addRow("%s first page", catalogue) << catalogue << description << word;
        }
        QTest::newRow("velto_de removal") << "velto_de" << QByteArray("Failed to remove settings for filesafe %1")
                                          << QStringLiteral("Persönlich");
        QTest::newRow("velto_de loading") << "velto_de" << QByteArray("Loading filesafe list...")
                                          << QStringLiteral("Persönlich");
    }

    void veltoWordsTheWizard()
    {
        QFETCH(QString, catalogue);
        QFETCH(QByteArray, source);
        QFETCH(QString, word);
        QTranslator translator;
        QVERIFY(translator.load(catalogue, QStringLiteral(":/trl")));
        const QString text = translator.translate("AddSettingView", source.constData());
        // An entry the catalogue lacks comes back as a null string, which does not contain the
        // word, so missing and wrongly worded texts both fail here.
        QVERIFY2(text.contains(word), qPrintable(text));
        // Again without the first letter, to catch "Team" as well as "team", also inside
        // compounds.
        QVERIFY(!text.contains(QLatin1String("eam")));
        // The wizard asks in its own context, where the brand can replace it.
        QTranslator application;
        QVERIFY(application.load(QStringLiteral("sync_de"), QStringLiteral(":/trl")));
        QVERIFY(!application.translate("AddSettingView", source.constData()).isEmpty());
    }

    // Pictures with words have a German form; the German texts show it, and
    // every picture a German text names is among the resources.
    void germanTextsShowGermanPictures()
    {
        QList<CatalogueMessage> messages;
        // QTranslator can only answer for a source text that is already known; it cannot list its
        // entries. Looking through all translations therefore needs the file itself.
        QVERIFY(readCatalogue(QStringLiteral(":/trl/sync_de.qm"), &messages));
        // Stops at either kind of quote, so a match stays within one attribute value of the rich
        // text and does not run on to a later picture.
        static const QRegularExpression picture(QStringLiteral(":/res/[^\"']+\\.png"));
        QStringList faults;
        int pictures = 0;
        for (const CatalogueMessage &message : messages) {
            for (const QString &translation : message.translations) {
                auto it = picture.globalMatch(translation);
                while (it.hasNext()) {
                    const QString path = it.next().captured();
                    ++pictures;
                    if (!QFile::exists(path))
                        faults << path + QStringLiteral(" is missing");
                    // The German name is formed by inserting "_de" before the four characters of
                    // ".png": ":/res/page.png" becomes ":/res/page_de.png". A path that already
                    // ends in "_de.png" is left out of the check. One without a German form is
                    // accepted as it is.
                    QString german = path;
                    german.insert(german.size() - 4, QStringLiteral("_de"));
                    if (!path.endsWith(QLatin1String("_de.png")) && QFile::exists(german))
                        faults << path + QStringLiteral(" shown where ") + german + QStringLiteral(" exists");
                }
            }
        }
        // Without this, a catalogue in which the pattern matched nothing would pass with an empty
        // list of faults.
        QVERIFY(pictures > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void cataloguesKeepPlaceholders_data()
    {
        QTest::addColumn<QString>("catalogue");
        // A source text the catalogue is known to hold. readCatalogue also returns true for a file
        // with no message block, and this entry is what shows that messages were really read.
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
            // Keeps the earlier result once the entry has been found; the loop still has to go on
            // through all messages to collect every fault.
            sawKnown = sawKnown || message.source == knownSource;
            const QString source = QString::fromUtf8(message.source);
            for (const QString &translation : message.translations) {
                // Every plural form is checked by itself, so each must keep %n. For a source that
                // is a key, such as LABEL_2FA_MTAN_LOCKED_TEXT, the source has no placeholders:
                // its translation may use ${...} but no %1. The messages are built with one arg()
                // call for all values, so a %1 inside an inserted text is not replaced in turn.
                if (translation.isEmpty())
                    faults << QStringLiteral("%1: '%2' has no translation").arg(QString::fromUtf8(message.context), source);
                else if (!keepsPlaceholders(source, translation))
                    faults << QStringLiteral("%1: '%2' -> '%3'").arg(QString::fromUtf8(message.context), source, translation);
            }
        }
        QVERIFY2(sawKnown, "the catalogue was not read");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A brand's texts are keys that only its catalogues word: whatever the
    // system's locale, also one that names no language, every key reads in
    // the language it selects or else in the brand's English. Qt reads the
    // system's languages once, so each locale runs in a child of this test.
    void textKeysNeverShow_data()
    {
        // The catalogue column names where the wording must come from. The first three locales
        // name no language and must end up with the brand's English.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("C") << "C" << "velto_en";
        QTest::newRow("C.UTF-8") << "C.UTF-8" << "velto_en";
        QTest::newRow("POSIX") << "POSIX" << "velto_en";
        QTest::newRow("en_US") << "en_US.UTF-8" << "velto_en";
        QTest::newRow("de_DE") << "de_DE.UTF-8" << "velto_de";
    }

    void textKeysNeverShow()
    {
        QFETCH(QString, locale);
        QFETCH(QString, catalogue);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and the other LC_ variables outrank LANG, and main() has set LC_ALL to German in
        // this process, which the child would inherit. LANGUAGE can override the choice of
        // language too. keys() returns a list of its own, so removing entries inside the loop is
        // fine.
        for (const QString &name : env.keys())
            if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE"))
                env.remove(name);
        env.insert(QStringLiteral("LANG"), locale);
        // Without this flag the child would run the whole test program again, including this test,
        // and start children of its own.
        env.insert(QLatin1String(keysChild), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // Two minutes at most. It is also false if the child could not be started at all.
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);

        auto *inner = new QTranslator;
        QVERIFY(inner->load(catalogue, QStringLiteral(":/trl")));
        // The expected wording comes from a translator built by hand for the catalogue of this
        // row, without being installed. section() takes what follows the first underscore:
        // "velto_de" gives "de".
        const BrandingTranslator wording(&m_config, catalogue.section(QLatin1Char('_'), 1), inner);
        const auto keys = textKeys();
        // A lower bound, so that the comparison below cannot pass on a nearly empty list of keys.
        QVERIFY(keys.size() >= 7);
        // The output ends with a line break, which would otherwise leave an empty last entry and
        // make the count one too high.
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 3);
            // Confirms that line i really belongs to key i before the texts are compared.
            QCOMPARE(fields.at(1), QString::fromUtf8(keys.at(i).second));
            const QString shown = fields.at(2);
            // translate() returns its source when no translator knows it, so a remaining "LABEL_"
            // means that the user would see the bare key.
            QVERIFY2(!shown.contains(QLatin1String("LABEL_")), qPrintable(lines.at(i)));
            QCOMPARE(shown, wording.translate(keys.at(i).first.constData(), keys.at(i).second.constData()).replace('\n', ' '));
        }
    }
};

int main(int argc, char *argv[])
{
    // Comes before the locale is forced to German below, because the child must keep the one its
    // parent chose.
    if (qEnvironmentVariableIsSet(keysChild))
        return showTextKeys(argc, argv);
    // A German system: Qt reads its formats from the environment once.
    qputenv("LANG", "de_DE.UTF-8");
    // LC_ALL takes precedence over LANG and the single LC_ variables, so the result does not
    // depend on the machine's own settings. Both must be set before the application object exists.
    qputenv("LC_ALL", "de_DE.UTF-8");
    TestEnvironment testEnvironment;
    // A full QApplication is needed because germanTexts creates a dialog; the child, which only
    // looks up texts, makes do with QCoreApplication.
    QApplication app(argc, argv);
    TestTranslations tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_translations.moc"
