/*
 * Shows the support settings and passes each change straight on to the log, the server list or the
 * session, while QSettings keeps the window geometry and the custom URL. setupUi connects the
 * "on_" slots by name, so they can already run while the constructor fills the widgets. The
 * constructed flag keeps the two combo box handlers quiet until the constructor is done; the URL
 * handler stays active and acts only when the custom server is selected.
 */
#include "mainui/DebugDialog.h"

#include "ui_DebugDialog.h"

#include "connection/R9Session.h"
#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/DirUtil.h"
#include "core/ServerList.h"
#include "core/TextUtil.h"
#include "mainui/GlobalActions.h"

#include <QMetaEnum>
#include <QSettings>
#include <QStringListModel>

#include <csignal>

namespace {

const char *const geometryKey = "ui/dbg_dialog_geometry";
const char *const ignoreSslKey = "ui/dbg_dialog_ignore_ssl";
const char *const serverUrlKey = "ui/dbg_dialog_server_url";
const QString customServerName = QStringLiteral("Custom");

} // namespace

DebugDialog::DebugDialog(ApplicationLog *log, GlobalActions *globalActions, AppLocations *appLocations,
                         ServerList *serverList, R9Session *session, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DebugDialog)
    , log(log)
    , appLocations(appLocations)
    , serverList(serverList)
    , session(session)
{
    ui->setupUi(this);
    QSettings settings;
    if (settings.contains(QLatin1String(geometryKey)))
        restoreGeometry(settings.value(QLatin1String(geometryKey)).toByteArray());
    adjustSize();

    const QMetaEnum levels = QMetaEnum::fromType<ApplicationLog::LogLevel>();
    // Filling the empty box makes its first item current and so calls the level handler;
    // constructed is still false, so the log keeps its level.
    for (int i = 0; i < levels.keyCount(); ++i)
        ui->logLevelComboBox->addItem(QLatin1String(levels.key(i)), levels.value(i));
    // The level's value serves as the row, and the handler casts the row back to a level, so the
    // enum must run from 0 without gaps in the order of its keys: value 2 must be the third key.
    ui->logLevelComboBox->setCurrentIndex(log->logLevel());

    QStringListModel *names = serverList->createServerNameModel();
    // The combo box does not take ownership of a model, so the dialog does.
    names->setParent(this);
    ui->selectServerComboBox->setModel(names);
    ui->selectServerComboBox->adjustSize();
    if (ServerInfo *selected = serverList->selectedServer()) {
        int index = ui->selectServerComboBox->findText(selected->name(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (selected->name() == customServerName) {
            ui->serverUrl->setReadOnly(false);
            // Gives the "Custom" entry the stored URL through the text handler.
            ui->serverUrl->setText(settings.value(QLatin1String(serverUrlKey)).toString());
        } else {
            ui->serverUrl->setReadOnly(true);
            ui->serverUrl->setText(selected->url());
        }
        // findText gives -1 for a name that is not in the model. The box then shows the first
        // entry, while the server list keeps its selection, as the handler is still held off.
        if (index < 0) {
            qDebug("DebugDialog::DebugDialog: saved server not recognised: prefix '%s' name '%s'",
                   qUtf8Printable(escapeNonPrintable(selected->prefix())),
                   qUtf8Printable(escapeNonPrintable(selected->name())));
            index = 0;
        }
        ui->selectServerComboBox->setCurrentIndex(index);
    }

    // Ignoring TLS errors holds for the running program only: a stored switch
    // would hand every later login to whoever poses as the server, unseen.
    session->setIgnoreSslErrors(false);
    ui->ignoreSslErrorCheckBox->setChecked(false);
    if (settings.value(QLatin1String(ignoreSslKey), false).toBool()) {
        qWarning("DebugDialog::DebugDialog: stored switch to ignore SSL errors not applied");
        settings.setValue(QLatin1String(ignoreSslKey), false);
    }
    ui->logNetCheckBox->setChecked(log->logNetTraffic());

    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    ui->closeButton->setDefault(true);
    connect(ui->showLogDialogButton, &QPushButton::clicked, globalActions, &GlobalActions::showLog);
    // From here on a change in the combo boxes is the user's and takes effect.
    constructed = true;
}

DebugDialog::~DebugDialog()
{
    saveGeometrySetting();
    delete ui;
}

void DebugDialog::makeVisible()
{
    qDebug("DebugDialog::makeVisible");
    if (isHidden())
        show();
    if (!isActiveWindow())
        raise();
}

void DebugDialog::on_closeButton_clicked()
{
    close();
}

void DebugDialog::on_logLevelComboBox_currentIndexChanged(int index)
{
    if (!constructed)
        return;
    log->setLogLevel(ApplicationLog::LogLevel(index));
}

void DebugDialog::on_showLogLocationButton_clicked()
{
    DirUtil::showInGraphicalShell(appLocations->logFilePath());
}

void DebugDialog::on_logNetCheckBox_toggled(bool checked)
{
    log->setLogNetTraffic(checked);
}

void DebugDialog::on_selectServerComboBox_currentIndexChanged(int)
{
    if (!constructed)
        return;
    const QString serverName = ui->selectServerComboBox->currentText();
    qDebug("DebugDialog::on_selectServerComboBox_currentIndexChanged: serverName: '%s'",
           qUtf8Printable(escapeNonPrintable(serverName)));
    qDebug("DebugDialog::saveSelectedServerName: '%s'", qUtf8Printable(escapeNonPrintable(serverName)));
    if (serverName == customServerName) {
        ui->serverUrl->setReadOnly(false);
        // Whatever the URL field holds becomes the custom URL: coming from a listed server, that
        // is this server's address, ready to be edited.
        serverList->setCustomServerUrl(ui->serverUrl->text());
        return;
    }
    ui->serverUrl->setReadOnly(true);
    ServerInfo *server = serverList->findByName(serverName);
    if (!server) {
        qDebug("DebugDialog::on_selectServerComboBox_currentIndexChanged: unknown server name: '%s'",
               qUtf8Printable(escapeNonPrintable(serverName)));
        return;
    }
    // Selecting comes before the text change: with the custom server still selected,
    // on_serverUrl_textChanged would store this server's URL as the custom one.
    serverList->setSelectedServer(server);
    ui->serverUrl->setText(server->url());
}

void DebugDialog::on_ignoreSslErrorCheckBox_toggled(bool checked)
{
    qDebug("DebugDialog::on_ignoreSslErrorCheckBox_toggled: ignore SSL error: %s", checked ? "yes" : "no");
    session->setIgnoreSslErrors(checked);
    QSettings().setValue(QLatin1String(ignoreSslKey), checked);
    emit ignoreSslErrorsChanged(checked);
}

void DebugDialog::on_serverUrl_textChanged(const QString &text)
{
    // The field also changes when a listed server's URL is put in; only the custom server's text
    // is stored and used.
    if (!serverList->isCustomServerSelected())
        return;
    QSettings().setValue(QLatin1String(serverUrlKey), text);
    serverList->setCustomServerUrl(text);
}

void DebugDialog::on_crashButton_clicked()
{
    qWarning("DebugDialog::on_crashButton_clicked: Intentional SEGV coming ...");
    // The crash handler treats the signal as any fault and writes a dump.
    std::raise(SIGSEGV);
    qFatal("DebugDialog::on_crashButton_clicked: Boom! Never got here ... %d", 0);
}

void DebugDialog::saveGeometrySetting()
{
    // Runs on moves and resizes too, so the last geometry is stored even when the run ends without
    // closing the dialog, as after the test crash.
    QSettings().setValue(QLatin1String(geometryKey), saveGeometry());
}

void DebugDialog::moveEvent(QMoveEvent *event)
{
    saveGeometrySetting();
    QDialog::moveEvent(event);
}

void DebugDialog::resizeEvent(QResizeEvent *event)
{
    saveGeometrySetting();
    QDialog::resizeEvent(event);
}

void DebugDialog::closeEvent(QCloseEvent *event)
{
    saveGeometrySetting();
    QDialog::closeEvent(event);
}
