#pragma once

#include "core/PlaceholderExpander.h"

#include <QStringList>
#include <QTranslator>

class ConfigurationManager;

// A translator that answers with the inner translator's text (or, without
// one, with the source text) and expands the brand's "${NAME}" variables.
class BrandingTranslator : public QTranslator
{
    Q_OBJECT
public:
    BrandingTranslator(ConfigurationManager *config, const QString &language, QTranslator *translator);
    ~BrandingTranslator() override;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

    // Chooses the interface languages and installs every translator.
    static void install(ConfigurationManager *config);
    // Installs the first translation found for the languages; false when none.
    static bool loadTranslation(ConfigurationManager *config, const QString &prefix, const QString &folder,
                                const QStringList &languages);

    // Removes and deletes every translator that install and loadTranslation
    // installed (tests switch languages in one process).
    static void removeInstalled();

    // Candidate names for the languages: each language, then its part before "-".
    static QStringList candidates(const QStringList &languages);

private:
    QTranslator *translator;
    PlaceholderExpander expander;
};
