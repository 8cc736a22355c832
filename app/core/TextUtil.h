#pragma once

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>

// Small text helpers shared by the whole client.

// Reads a service date text: "yyyy-MM-dd HH:mm:ss" at the start, local time,
// with the offset of a trailing "+hhmm" or "-hhmm" applied when there is one.
// Invalid when the text does not start with a date and time.
QDateTime parseServerDateTime(const QString &text);

// Qt's text date form ("Fri Dec 18 01:17:50 2026", " GMT" added for UTC) in
// English whatever the system's language: Qt writes the system's day and
// month names there but reads back only English ones.
QString textDate(const QDateTime &when);

// Comparisons independent of the Unicode normalisation of the texts (NFC).
bool normalizedEquals(const QString &a, const QString &b);
bool normalizedLessThan(const QString &a, const QString &b);

// The first and last maxLength/2 characters around "..." unless the text is
// shorter than maxLength.
QString elideMiddle(const QString &text, int maxLength);

// True when dotted version a is newer than version b.
bool compareVersions(const QString &a, const QString &b);

// Every non-printable UTF-16 code unit as "\u" and four lower-case hex digits;
// used on outside text before it goes into a log line.
QString escapeNonPrintable(const QString &text);

QString joinNumbers(const QList<int> &numbers, QChar separator);
