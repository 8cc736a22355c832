// Text substitution and the choice of translations.

#include "LogCapture.h"
#include "TestMain.h"

#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"
#include "core/PlaceholderExpander.h"

#include <QCoreApplication>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared; a slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once per row. m_config is shared
// by the whole run, and languages() and qtsOwnTexts() write "ui/language" into it, so a test that
// depends on this key has to set or remove it first.
class TestBranding : public QObject
{
    Q_OBJECT

private:
    ConfigurationManager m_config;

private slots:
    void initTestCase() { m_config.load(QStringLiteral(":/config.json")); }
    // Runs after each test and after each table row, so translators installed for one language
    // cannot answer in the next row.
    void cleanup() { BrandingTranslator::removeInstalled(); }

    // "complete" is false when a placeholder stays in the text; "warnings" is counted separately,
    // because an unclosed placeholder makes the result incomplete without a warning, while an
    // unknown name gives one.
    void expand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("warnings");
        QTest::newRow("plain") << "no variables" << "no variables" << true << 0;
        QTest::newRow("two variables") << "${A} ${B}" << "alpha beta" << true << 0;
        QTest::newRow("dollar before digit") << "costs $5" << "costs $5" << true << 0;
        QTest::newRow("trailing dollar") << "end$" << "end$" << true << 0;
        // The first dollar is not followed by a brace and stays as text; "${A}" after it is
        // replaced, which leaves "$alpha".
        QTest::newRow("doubled dollar") << "$${A}" << "$alpha" << true << 0;
        QTest::newRow("unknown name") << "x ${NOPE} ${A}" << "x ${NOPE} alpha" << false << 1;
        QTest::newRow("empty name") << "${}" << "${}" << false << 1;
        QTest::newRow("unclosed keeps the rest once") << "${A} and ${B" << "alpha and ${B" << false << 0;
        // References inside a variable's value are resolved: REF gives "see ${A}", then "see
        // alpha". The next row sets the limit: OPEN gives "${", and together with the "A}" that
        // follows it only looks like a placeholder, so it stays.
        QTest::newRow("value refers to another") << "${REF}" << "see alpha" << true << 0;
        QTest::newRow("replaced value not expanded again") << "${OPEN}A}" << "${A}" << true << 0;
    }

    void expand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, complete);
        QFETCH(int, warnings);
        PlaceholderExpander expander({{"A", "alpha"}, {"B", "beta"}, {"REF", "see ${A}"}, {"OPEN", "${"}});
        LogCapture log;
        // Starts as the opposite of the expected result, so the comparison fails if
        // expandPlaceholders() leaves the flag untouched.
        bool done = !complete;
        QCOMPARE(expander.expandPlaceholders(text, &done), expected);
        QCOMPARE(done, complete);
        QCOMPARE(log.texts(QtWarningMsg).size(), warnings);
    }

    // addVariables() replaces the value of a name that is already known instead of keeping the
    // first one.
    void laterValueWins()
    {
        PlaceholderExpander expander({{"A", "first"}});
        expander.addVariables({{"A", "second"}});
        QCOMPARE(expander.expandPlaceholders("${A}"), QStringLiteral("second"));
    }

    // A value holding its own variable plus more text grows at every pass.
    void selfReferenceStops()
    {
        LogCapture log;
        PlaceholderExpander expander({{"GROW", "x${GROW}"}});
        // That the call returns at all is the main point. One replacement gives a single "x", so
        // "xxx" shows that the value was expanded repeatedly before the limit took effect.
        QVERIFY(expander.expandPlaceholders("${GROW}").startsWith(QLatin1String("xxx")));
    }

    void candidates_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("de") << QStringList{"de"} << QStringList{"de"};
        QTest::newRow("de-CH") << QStringList{"de-CH"} << QStringList{"de-CH", "de"};
        // The form without region comes directly after its own tag, ahead of the next language:
        // "en" is tried before "de-DE".
        QTest::newRow("en-US, de-DE") << QStringList{"en-US", "de-DE"} << QStringList{"en-US", "en", "de-DE", "de"};
    }

    void candidates()
    {
        QFETCH(QStringList, languages);
        QFETCH(QStringList, expected);
        QCOMPARE(BrandingTranslator::candidates(languages), expected);
    }

    void sourceTextTranslator()
    {
        BrandingTranslator translator(&m_config, QStringLiteral("en"), nullptr);
        QCOMPARE(translator.translate("QObject", "${APP_NAME} runs already"),
                 QStringLiteral("Calvenor Corvane Client runs already"));
        // A null result makes QCoreApplication::translate() ask the next translator, so texts
        // without variables are left to the others.
        QVERIFY(translator.translate("QObject", "no variables").isNull());
        // QCoreApplication::installTranslator() returns false for an empty translator and sends no
        // LanguageChange event.
        QVERIFY(!translator.isEmpty());
    }

    // What a text shows per interface language: a German file's text links
    // the help page without suffix; texts no file translates carry "_en".
    void languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("runsAlready");
        QTest::addColumn<QString>("brandText");
        QTest::addColumn<QString>("untranslated");
        const QString en = "Calvenor Corvane Client runs already";
        const QString de = "Calvenor Corvane Client läuft bereits";
        const QString helpDe = "Hilfe: https://www.calvenor.example/corvane/help/syncing.html";
        const QString helpEn = "Help: https://www.calvenor.example/corvane/help/syncing_en.html";
        const QString plainEn = "See https://www.calvenor.example/corvane/help/support_en.html";
        QTest::newRow("de") << "de" << de << helpDe << plainEn;
        // No separate Swiss texts are expected: "de-CH" falls back to "de", so the row equals the
        // one above.
        QTest::newRow("de-CH") << "de-CH" << de << helpDe << plainEn;
        QTest::newRow("fr") << "fr" << en << "Help: ${URL_HELP}" << plainEn;
        QTest::newRow("en-US+de-DE") << "en-US" << en << helpEn << plainEn;
    }

    void languages()
    {
        QFETCH(QString, language);
        QFETCH(QString, runsAlready);
        QFETCH(QString, brandText);
        QFETCH(QString, untranslated);
        LogCapture log;
        // Has to come before install(), which chooses the files by this setting. The log capture
        // is already active, so it also holds the messages of the installation.
        m_config.setString(QStringLiteral("ui/language"), language);
        BrandingTranslator::install(&m_config);
        QCOMPARE(QCoreApplication::translate("QObject", "${APP_NAME} runs already"), runsAlready);
        // No file has this text: the source-text translator answers, in English.
        QCOMPARE(QCoreApplication::translate("R9Application", "See ${URL_SUPPORT}"), untranslated);
        const QString brand = QCoreApplication::translate("R9Application", "Help: ${URL_HELP}");
        if (language == QLatin1String("fr")) {
            // No brand file of its own: the brand's English file answers.
            QCOMPARE(brand, QStringLiteral("Help: https://www.calvenor.example/corvane/help/syncing_en.html"));
            QVERIFY(log.texts().contains("BrandingTranslator::install: lang=en: translation loaded: ':/trl'/'velto_en'"));
        } else {
            QCOMPARE(brand, brandText);
        }
        // The start-up log names the language that was loaded.
        const QString sentence = language.startsWith(QLatin1String("de"))
                                     ? QStringLiteral("Dieser Satz ist auf Deutsch.")
                                     : QStringLiteral("This sentence is in English.");
        QVERIFY2(log.texts().contains("Translation test: " + sentence), qPrintable(log.texts().join('\n')));
    }

    // en-US then de-DE: the application translation stops at "en" (the
    // source language), the brand translation loads its English file.
    void englishEndsTheSearch()
    {
        LogCapture log;
        QVERIFY(!BrandingTranslator::loadTranslation(&m_config, "sync_", ":/trl", {"en-US", "de-DE"}));
        QVERIFY(BrandingTranslator::loadTranslation(&m_config, "velto_", ":/trl", {"en-US", "de-DE"}));
        QVERIFY(log.texts().contains("BrandingTranslator::install: lang=en: translation loaded: ':/trl'/'velto_en'"));
    }

    // Without a setting the system's languages count; the log names five.
    void systemLanguages()
    {
        LogCapture log;
        // languages() leaves its last value in the shared configuration; without this removal that
        // language would be used instead of the system's.
        m_config.remove(QStringLiteral("ui/language"));
        BrandingTranslator::install(&m_config);
        const QStringList system = QLocale::system().uiLanguages();
        // The shortened form with "..." needs more than five languages; main() provides six in
        // LANGUAGE.
        QVERIFY(system.size() > 5);
        const QString expected = QStringLiteral("BrandingTranslator::initTranslations: ui languages: %1,... (%2 languages)")
                                     .arg(QStringList(system.mid(0, 5)).join(','))
                                     .arg(system.size());
        QVERIFY2(log.texts().contains(expected), qPrintable(log.texts().join('\n')));
        // "de_CH" is the first system language and leads to the German file.
        QCOMPARE(QCoreApplication::translate("QObject", "${APP_NAME} runs already"),
                 QStringLiteral("Calvenor Corvane Client läuft bereits"));
    }

    void qtsOwnTexts()
    {
        m_config.setString(QStringLiteral("ui/language"), "de");
        BrandingTranslator::install(&m_config);
        // The context is a Qt class, so this text comes from Qt's own catalogue and not from the
        // application's or the brand's files.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }
};

int main(int argc, char *argv[])
{
    // The system's interface languages, read once by Qt before the first use.
    qputenv("LANGUAGE", "de_CH:fr:it:es:nl:pt");
    // LC_ALL takes precedence over LANG and the single LC_ variables, so the locale of the machine
    // does not influence the result.
    qputenv("LC_ALL", "de_CH.UTF-8");
    // Declared before the application object and therefore destroyed after it.
    TestEnvironment testEnvironment;
    QCoreApplication app(argc, argv);
    TestBranding tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_branding.moc"
