#pragma once

// Galleries show the interface language the client would choose from the
// system's languages (LANGUAGE=de renders German): the client's own
// translators go over the gallery's stand-ins. English keeps the stand-ins
// alone, so the English pictures stay as they are.

#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"

#include <QLocale>

// A gallery without stand-ins of its own passes true: English then comes
// through the client's translators too, with its variables expanded.
inline void installGalleryLanguage(bool withoutStandIns = false)
{
    const QString first = QLocale::system().uiLanguages().value(0);
    const bool english = first.isEmpty() || first == QLatin1String("C") || first.startsWith(QLatin1String("en"));
    // A German interface comes with German dates and numbers, as on the
    // systems of the users who read it.
    if (!english)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (english && !withoutStandIns)
        return;
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    // The brand's own texts come with its look (GalleryLook.h).
    config.setString(QStringLiteral("brand/brand"), QStringLiteral("orbelin"));
    BrandingTranslator::install(&config);
}
