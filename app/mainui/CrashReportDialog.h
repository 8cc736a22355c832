#pragma once

#include <QDialog>

// Offers the crash dumps found at start-up.
class CrashReportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CrashReportDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setDumpFilePath(const QString &path);
    QString dumpFilePath() const { return m_path; }

private:
    QString m_path;
};
