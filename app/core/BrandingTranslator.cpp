/*
 * Puts a layer over Qt's translators that fills brand variables into the texts. install picks the
 * languages and loads one catalogue per prefix through loadTranslation, which wraps the loaded
 * translator in a BrandingTranslator. Qt asks the translator installed last first and moves on
 * when it gets a null text, so the order of the calls in install decides which catalogue wins: the
 * brand's, then the general one, then the plain source text, then Qt's own. The installed wrappers
 * are kept in one list until removeInstalled deletes them.
 */
#include "core/BrandingTranslator.h"

#include "core/BuildInfo.h"
#include "core/ConfigurationManager.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace {

QList<QTranslator *> &installed()
{
    static QList<QTranslator *> list;
    return list;
}

// Qt does not take ownership of a translator, so the list keeps the pointer for removeInstalled.
void installTranslator(QTranslator *translator)
{
    installed() << translator;
    QCoreApplication::installTranslator(translator);
}

} // namespace

void BrandingTranslator::removeInstalled()
{
    // Each translator is taken out of Qt before it is deleted, so no lookup can reach a dead one.
    for (QTranslator *translator : installed()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    installed().clear();
}

BrandingTranslator::BrandingTranslator(ConfigurationManager *config, const QString &language, QTranslator *translator)
    : QTranslator(nullptr)
    , translator(translator)
{
    // The inner translator becomes a child and is deleted together with this object.
    if (translator)
        translator->setParent(this);

    QMap<QString, QString> brand;
    const auto read = [config](const char *path) { return config->getString(QLatin1String(path), QString()); };
    brand.insert(QStringLiteral("APP_NAME_INTERNAL"), read("brand/appNameInternal"));
    brand.insert(QStringLiteral("APP_NAME"), read("brand/appName"));
    brand.insert(QStringLiteral("SERVICE_NAME"), read("brand/serviceName"));
    brand.insert(QStringLiteral("APP_VERSION"), read("brand/appVersion"));
    brand.insert(QStringLiteral("APP_DEVSTAGE"), read("brand/devstage"));
    brand.insert(QStringLiteral("APP_BASE_URL"), read("brand/baseUrl"));
    brand.insert(QStringLiteral("APP_REV"), read("brand/appRev"));
    brand.insert(QStringLiteral("BUILD_DATE"), BuildInfo::date());
    brand.insert(QStringLiteral("BUILD_TIME"), BuildInfo::time());
    expander.addVariables(brand);

    QMap<QString, QString> lang;
    lang.insert(QStringLiteral("LANG"), language);
    // German has no suffix, other languages get one: "de" gives an empty text, "en" gives "_en".
    lang.insert(QStringLiteral("VELTO_URL_LANG"),
                language == QLatin1String("de") ? QString() : QStringLiteral("_") + language);
    expander.addVariables(lang);

    expander.addVariables(config->root().group(QStringLiteral("substitutions")).getStringMap());
}

BrandingTranslator::~BrandingTranslator() = default;

QString BrandingTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                      int n) const
{
    // Without an inner translator only source texts with a "$" are answered; for others the null
    // text sends Qt on to the next translator.
    if (!translator) {
        const QString source = QString::fromUtf8(sourceText);
        if (source.contains(QLatin1Char('$')))
            return expander.expandPlaceholders(source);
        return QString();
    }
    const QString text = translator->translate(context, sourceText, disambiguation, n);
    // Null means "not found" and has to stay null, or Qt would stop searching here.
    if (text.isNull())
        return text;
    return expander.expandPlaceholders(text);
}

// This object loads no catalogue itself, so the base class would call it empty, and Qt announces
// no language change for an empty translator.
bool BrandingTranslator::isEmpty() const
{
    return false;
}

QStringList BrandingTranslator::candidates(const QStringList &languages)
{
    QStringList result;
    for (const QString &language : languages) {
        result << language;
        // Cuts at the first dash: "zh-Hans-CN" gives "zh-Hans-CN" and "zh". Duplicates are kept,
        // so "de-DE" followed by "de" lists "de" twice.
        const int dash = language.indexOf(QLatin1Char('-'));
        if (dash >= 0)
            result << language.left(dash);
    }
    return result;
}

bool BrandingTranslator::loadTranslation(ConfigurationManager *config, const QString &prefix, const QString &folder,
                                         const QStringList &languages)
{
    auto *translator = new QTranslator;
    for (const QString &candidate : candidates(languages)) {
        const QString fileName = prefix + candidate;
        if (translator->load(fileName, folder)) {
            qDebug("BrandingTranslator::install: lang=%s: translation loaded: '%s'/'%s'", qUtf8Printable(candidate),
                   qUtf8Printable(folder), qUtf8Printable(fileName));
            // The wrapper takes over the translator and gets the candidate that matched, not the
            // language asked for: if "de-AT" is found only as "de", LANG becomes "de".
            installTranslator(new BrandingTranslator(config, candidate, translator));
            return true;
        }
        // English is the source language: no file is needed and none after it is tried.
        if (candidate == QLatin1String("en"))
            break;
    }
    // Reached only when nothing was loaded, so no wrapper owns the translator.
    delete translator;
    return false;
}

void BrandingTranslator::install(ConfigurationManager *config)
{
    const QLocale system = QLocale::system();
    qDebug("BrandingTranslator::install: system format: date: '%s' time: '%s'",
           qUtf8Printable(system.dateFormat(QLocale::LongFormat)), qUtf8Printable(system.timeFormat(QLocale::LongFormat)));

    QStringList languages;
    const QString setting = config->getString(QStringLiteral("ui/language"), QString());
    // A language set by the user replaces the system's list entirely; it is not merely put in
    // front.
    if (setting.isEmpty()) {
        languages = system.uiLanguages();
    } else {
        qDebug("BrandingTranslator::install: Set language by settings: %s", qUtf8Printable(setting));
        languages << setting;
    }

    // The log names at most five languages: seven end in ",... (7 languages)".
    QString shown = QStringList(languages.mid(0, 5)).join(QLatin1Char(','));
    if (languages.size() > 5)
        shown += QStringLiteral(",... (%1 languages)").arg(languages.size());
    qDebug("BrandingTranslator::initTranslations: ui languages: %s", qUtf8Printable(shown));

    loadTranslation(config, QStringLiteral("qt_"), QLibraryInfo::location(QLibraryInfo::TranslationsPath), languages);
    // Expands variables in source texts that no catalogue installed after it translates.
    installTranslator(new BrandingTranslator(config, QStringLiteral("en"), nullptr));
    loadTranslation(config, QStringLiteral("sync_"), QStringLiteral(":/trl"), languages);
    const QString brand = config->getString(QStringLiteral("brand/brand"), QString());
    qDebug() << "Install " << brand;
    // The brand's texts are keys that only its catalogues word, so a language
    // without a brand catalogue of its own (the C locale, French) reads English.
    if (!loadTranslation(config, brand + QLatin1Char('_'), QStringLiteral(":/trl"), languages))
        loadTranslation(config, brand + QLatin1Char('_'), QStringLiteral(":/trl"), {QStringLiteral("en")});

    qDebug("Translation test: %s", qUtf8Printable(QCoreApplication::translate("QTranslator", "This sentence is in English.")));
}
