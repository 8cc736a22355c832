#include "mainui/LogDialog.h"

#include "ui_LogDialog.h"

#include "core/ApplicationLog.h"
#include "core/FileUtil.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <QSignalBlocker>
#include <QStringList>
#include <QTimer>

#include <sys/stat.h>

namespace {

const char *const geometryKey = "ui/log_dialog_geometry";

} // namespace

LogDialog::LogDialog(ApplicationLog *log, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LogDialog)
    , log(log)
{
    ui->setupUi(this);
    restoreGeometry(QSettings().value(QLatin1String(geometryKey)).toByteArray());
    setAttribute(Qt::WA_DeleteOnClose);

    auto *closeAction = new QAction(QStringLiteral("Close"), this);
    closeAction->setShortcuts(QKeySequence::Close);
    connect(closeAction, &QAction::triggered, this, &QDialog::close);
    addAction(closeAction);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->clearButton, &QPushButton::clicked, this, &LogDialog::clearLogFile);

    {
        // Filling the box is not the user's choice of a level.
        const QSignalBlocker blocker(ui->logLevelComboBox);
        ui->logLevelComboBox->addItem(tr("Detailed"));
        ui->logLevelComboBox->addItem(tr("Warnings and Errors"));
        const int level = log->logLevel();
        ui->logLevelComboBox->setCurrentIndex(level < ui->logLevelComboBox->count() ? level : -1);
    }

    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &LogDialog::updateLog);
    refreshTimer->start(200);
}

LogDialog::~LogDialog()
{
    saveGeometrySetting();
    delete ui;
}

void LogDialog::setLogFile(const QString &path)
{
    logFile.setFileName(path);
    if (!logFile.exists())
        return;
    logFileName = path;
    ui->locationValue->setText(QDir::toNativeSeparators(path));
    ui->locationValue->setTextInteractionFlags(Qt::TextBrowserInteraction);
    if (!logFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::information(nullptr, QStringLiteral("Info"),
                                 QStringLiteral("Failed to read log file:\n%1").arg(path));
        return;
    }
    logStream.setDevice(&logFile);
    QStringList lines;
    while (!logStream.atEnd())
        lines.append(logStream.readLine());
    const int keep = ui->logText->maximumBlockCount();
    for (int i = qMax(0, lines.size() - keep); i < lines.size(); ++i)
        ui->logText->appendPlainText(lines.at(i));
    showLineCount();
}

bool LogDialog::fileWasReplaced()
{
    if (!logFile.isOpen())
        return false;
    // Rotation renames the file under the open handle; a clear elsewhere
    // truncates it. Either way the lines to follow are in the file the path
    // names now, from its start.
    struct stat opened {};
    struct stat named {};
    if (::fstat(logFile.handle(), &opened) == 0 && ::stat(QFile::encodeName(logFileName).constData(), &named) == 0
        && (opened.st_ino != named.st_ino || opened.st_dev != named.st_dev))
        return true;
    return logFile.size() < logFile.pos();
}

void LogDialog::updateLog()
{
    if (logFile.isOpen()) {
        while (!logStream.atEnd())
            ui->logText->appendPlainText(logStream.readLine());
        if (fileWasReplaced()) {
            logStream.setDevice(nullptr);
            logFile.close();
            setLogFile(logFileName);
        }
    }
    showLineCount();
}

void LogDialog::showLineCount()
{
    ui->linesValue->setText(QStringLiteral("%1 lines").arg(ui->logText->blockCount()));
}

void LogDialog::clearLogFile()
{
    logStream.setDevice(nullptr);
    logFile.close();
    const bool cleared = QFile::resize(logFileName, 0);
    if (cleared) {
        if (!logFileName.isEmpty())
            FileUtil::deleteRotatedFiles(logFileName);
    } else {
        qWarning("LogDialog::clearFile: Failed to clear log file '%s'", qUtf8Printable(logFileName));
    }
    ui->logText->clear();
    if (cleared)
        setLogFile(logFileName);
}

void LogDialog::on_logLevelComboBox_currentIndexChanged(int index)
{
    log->setLogLevel(ApplicationLog::LogLevel(index));
}

void LogDialog::saveGeometrySetting()
{
    QSettings().setValue(QLatin1String(geometryKey), saveGeometry());
}

void LogDialog::moveEvent(QMoveEvent *event)
{
    saveGeometrySetting();
    QDialog::moveEvent(event);
}

void LogDialog::resizeEvent(QResizeEvent *event)
{
    saveGeometrySetting();
    QDialog::resizeEvent(event);
}

void LogDialog::closeEvent(QCloseEvent *event)
{
    saveGeometrySetting();
    QDialog::closeEvent(event);
}
