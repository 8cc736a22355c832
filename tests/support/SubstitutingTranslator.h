/*
 * Fills a table of names and values once in the constructor and then rewrites each source text
 * that holds a variable. A text without one is answered with a null string, which Qt takes as "not
 * translated", so the lookup goes on to the other translators and ends at the source text.
 */
#pragma once

// Expands the "${NAME}" variables of every translated text with the values
// of the built-in substitution file, as the application's text substitution
// does, so tests see the addresses a user would see.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTranslator>

class SubstitutingTranslator : public QTranslator
{
public:
    SubstitutingTranslator()
    {
        QFile file(QStringLiteral(":/substitutions.json"));
        if (file.open(QIODevice::ReadOnly))
            m_values = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("substitutions")).toObject();
        // Inserted after the file is read, so these replace entries of the same name and exist
        // even when the resource can't be opened.
        m_values.insert(QStringLiteral("SERVICE_NAME"), QStringLiteral("Corvane"));
        m_values.insert(QStringLiteral("APP_NAME"), QStringLiteral("Calvenor Corvane Client"));
        m_values.insert(QStringLiteral("VELTO_URL_LANG"), QString());
        m_values.insert(QStringLiteral("URL_STATUS"), QStringLiteral("https://status.calvenor.example/"));
    }

    // With no .qm file loaded the base class would report empty, and installTranslator() would
    // then return false and send no LanguageChange event.
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(context);
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        QString text = QString::fromUtf8(sourceText);
        if (!text.contains(QLatin1String("${")))
            return QString();
        static const QRegularExpression variable(QStringLiteral("\\$\\{([A-Z_]+)\\}"));
        // A value may itself hold variables, so the result is expanded again. The limit of three
        // rounds ends values that refer to each other.
        for (int round = 0; round < 3 && text.contains(QLatin1String("${")); ++round) {
            QString out;
            int last = 0;
            auto it = variable.globalMatch(text);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                out += text.mid(last, m.capturedStart() - last);
                // A name without a string value keeps its own "${NAME}" text, as captured(0) is
                // the default.
                out += m_values.value(m.captured(1)).toString(m.captured(0));
                last = m.capturedEnd();
            }
            out += text.mid(last);
            if (out == text)
                break;
            text = out;
        }
        return text;
    }

private:
    QJsonObject m_values;
};
