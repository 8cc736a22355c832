#pragma once

#include <QDialog>
#include <QFile>
#include <QTextStream>

namespace Ui {
class LogDialog;
}

class ApplicationLog;
class QTimer;

// Shows the tail of the log file and keeps following it while open, also
// across a rotation or a clear made elsewhere; lets the user switch between
// detailed and warnings-only logging and empty the log.
class LogDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LogDialog(ApplicationLog *log, QWidget *parent = nullptr);
    ~LogDialog() override;

    void setLogFile(const QString &path);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void clearLogFile();
    void updateLog();
    void on_logLevelComboBox_currentIndexChanged(int index);

private:
    void saveGeometrySetting();
    void showLineCount();
    bool fileWasReplaced();

    Ui::LogDialog *ui;
    ApplicationLog *log;
    QString logFileName;
    QFile logFile;
    QTextStream logStream;
    QTimer *refreshTimer;
};
