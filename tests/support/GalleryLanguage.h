#pragma once

// Galleries show the interface language the client would choose from the
// system's languages (LANGUAGE=de renders German): the client's own
// translators go over the gallery's stand-ins. English keeps the stand-ins
// alone, so the English pictures stay as they are.

#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"

#include <QLocale>

inline void installGalleryLanguage()
{
    const QString first = QLocale::system().uiLanguages().value(0);
    if (first.isEmpty() || first == QLatin1String("C") || first.startsWith(QLatin1String("en")))
        return;
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    BrandingTranslator::install(&config);
}
