/*
 * Answers a lookup with the source text itself, after filling in the count and the variables held
 * in a public map that callers may change. Context and comment are ignored, so equal source texts
 * and counts give equal results.
 */
#pragma once

// Expands the brand variables of translated texts with fixed test values, as
// the application's text substitution does with the brand's.

#include <QMap>
#include <QTranslator>

class TestTranslator : public QTranslator
{
public:
    QMap<QString, QString> values{{QStringLiteral("${URL_HELP}"), QStringLiteral("https://help.example/sync")},
                                  {QStringLiteral("${URL_DOWNLOAD}"), QStringLiteral("https://get.example/client")},
                                  {QStringLiteral("${URL_QUOTA_EXCEEDED}"),
                                   QStringLiteral("https://shop.example/upgrade")},
                                  {QStringLiteral("${APP_NAME}"), QStringLiteral("Test Client")},
                                  {QStringLiteral("${APP_VERSION}"), QStringLiteral("1.1.0")},
                                  {QStringLiteral("${SERVICE_NAME}"), QStringLiteral("Vault")}};

    // The base class reports empty when no file is loaded, and installTranslator then sends no
    // language change event.
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int n) const override
    {
        QString text = QString::fromUtf8(sourceText);
        // Qt passes -1 for a text without a count.
        if (n >= 0)
            text.replace(QStringLiteral("%n"), QString::number(n));
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            text.replace(it.key(), it.value());
        return text;
    }
};
