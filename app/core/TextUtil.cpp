/*
 * Free functions that parse and print dates, compare and shorten texts, compare versions and make
 * text printable. They keep no state beyond two constant expressions, and they do not call each
 * other; only escapeNonPrintable() leans on a local helper, isPrintable().
 */
#include "core/TextUtil.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Anchored at the start only, so fractions of a second or an offset may follow.
const QRegularExpression serverDateRegex(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"));
const QRegularExpression utcOffsetRegex(QStringLiteral("([+-])(\\d\\d)(\\d\\d)$"));

// Judges one UTF-16 code unit, so both halves of a surrogate pair count as not printable and an
// emoji is escaped as two codes.
bool isPrintable(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

} // namespace

QString textDate(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    QString text = QLocale::c().toString(when, QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    // Other offsets get no suffix, so the text alone does not tell them from local time.
    if (when.timeSpec() == Qt::UTC)
        text += QLatin1String(" GMT");
    return text;
}

QDateTime parseServerDateTime(const QString &text)
{
    const QRegularExpressionMatch m = serverDateRegex.match(text);
    if (!m.hasMatch())
        return QDateTime();
    // The digits are in place (the expression matched): read as numbers,
    // which costs a fraction of a parse by format, paid by every upload.
    const auto number = [&text](int from, int length) { return text.midRef(from, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // The expression checks digits, not ranges: 2026-02-30 or 25:00:00 gets this far and is
    // refused here.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const QRegularExpressionMatch offset = utcOffsetRegex.match(text);
    if (offset.hasMatch()) {
        // Built in its own offset, never through local time: a time that falls
        // into a local daylight-saving gap is still a valid time elsewhere.
        const int sign = offset.captured(1) == QLatin1String("-") ? -1 : 1;
        // "+0530" gives 5 * 3600 + 30 * 60 = 19800 seconds.
        const int seconds = offset.captured(2).toInt() * 3600 + offset.captured(3).toInt() * 60;
        return QDateTime(date, time, Qt::OffsetFromUTC, sign * seconds);
    }
    const QDateTime local(date, time, Qt::LocalTime);
    return local.isValid() ? local : QDateTime();
}

bool normalizedEquals(const QString &a, const QString &b)
{
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Orders by UTF-16 code unit after normalising, so case counts and the user's language does not.
bool normalizedLessThan(const QString &a, const QString &b)
{
    return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
}

QString elideMiddle(const QString &text, int maxLength)
{
    if (text.size() < maxLength)
        return text;
    // A negative length must not turn left()/right() into "whole text".
    const int half = qMax(0, maxLength / 2);
    // An odd length rounds down: 9 keeps 4 characters at each end.
    return text.left(half) + QStringLiteral("...") + text.right(half);
}

bool compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // Parts compare as numbers, so 1.10 is newer than 1.9. When all shared parts are equal, a is
    // newer only if it has more of them: 1.2.1 over 1.2, but not 1.2 over 1.2.1.
    for (int i = 0; i < pa.size(); ++i) {
        if (i >= pb.size())
            return true;
        const int va = pa.at(i).toInt(); // not a number: 0
        const int vb = pb.at(i).toInt();
        if (va > vb)
            return true;
        if (va < vb)
            return false;
    }
    return false;
}

QString escapeNonPrintable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isPrintable(c))
            out.append(c);
        else
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    return out;
}

QString joinNumbers(const QList<int> &numbers, QChar separator)
{
    QString out;
    for (int i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(QString::number(numbers.at(i)));
    }
    return out;
}
