#pragma once

#include <QDialog>

namespace Ui {
class CrashReportDialog;
}

// Tells that the last run crashed and offers to show the dump file.
// The button names are crossed: "showButton" closes, "closeButton" shows.
class CrashReportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CrashReportDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CrashReportDialog() override;

    void setDumpFilePath(const QString &path) { m_dumpFilePath = path; }
    QString dumpFilePath() const { return m_dumpFilePath; }

private slots:
    void on_showButton_clicked();
    void on_closeButton_clicked();

private:
    Ui::CrashReportDialog *ui;
    QString m_dumpFilePath;
};
