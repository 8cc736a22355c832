#pragma once

#include <QDialog>

namespace Ui {
class DebugDialog;
}

class AppLocations;
class ApplicationLog;
class GlobalActions;
class R9Session;
class ServerList;

// Hidden settings for support: log level and traffic, the server that logins
// use (with a typed "Custom" URL), ignoring TLS errors, and a test crash.
// Built at start-up, so its stored choices apply before the first login.
class DebugDialog : public QDialog
{
    Q_OBJECT
public:
    DebugDialog(ApplicationLog *log, GlobalActions *globalActions, AppLocations *appLocations,
                ServerList *serverList, R9Session *session, QWidget *parent = nullptr);
    ~DebugDialog() override;

public slots:
    void makeVisible();

signals:
    // The session's ignore-TLS-errors flag was switched in the dialog.
    void ignoreSslErrorsChanged(bool ignore);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_crashButton_clicked();
    void on_closeButton_clicked();
    void on_logLevelComboBox_currentIndexChanged(int index);
    void on_showLogLocationButton_clicked();
    void on_logNetCheckBox_toggled(bool checked);
    void on_selectServerComboBox_currentIndexChanged(int index);
    void on_ignoreSslErrorCheckBox_toggled(bool checked);
    void on_serverUrl_textChanged(const QString &text);

private:
    void saveGeometrySetting();

    Ui::DebugDialog *ui;
    ApplicationLog *log;
    AppLocations *appLocations;
    ServerList *serverList;
    R9Session *session;
    bool constructed = false;
};
