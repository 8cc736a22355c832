#pragma once

#include "connection/EmptyPasswordTO.h"
#include "connection/Result.h"
#include "core/AppState.h"

#include <QDialog>
#include <QList>

namespace Ui {
class CreateViewEditPasswordDialog;
}

class IAppStateSource;
class PasswordController;
class PasswordViewModel;
class QFrame;

// Shows one password entry (View), changes it (Edit) or adds one (Create).
// Closes Accepted only after the service confirmed the save; closes itself,
// keeping what was typed in the model, when the user is logged out.
class CreateViewEditPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // appState: whose logout closes the dialog; none follows nothing.
    CreateViewEditPasswordDialog(PasswordController *controller, PasswordViewModel *model, QWidget *parent = nullptr,
                                 IAppStateSource *appState = nullptr);
    ~CreateViewEditPasswordDialog() override;

    bool isAddAnother() const { return addAnother; }
    bool isClosedByLogout() const { return closedByLogout; }

private slots:
    void on_showPwdToggled(bool value);
    void on_suggestPasswordClicked();
    void save();
    void cancel();
    void edit();
    void copyPassword();
    void openUrl();
    void copyUsername();
    void on_pwdTextChanged(QString newValue);

private:
    void applicationStateChanged(AppState newStatus);
    void applyMode();
    bool validateInput();
    void setDividersVisible(bool visible);
    QString truncatedPassword(const QString &password) const;
    void setPasswordFieldText(const QString &text);
    void writeFormToModel();
    void setSaving(bool saving);
    void on_passwordCreated(const Result<EmptyPasswordTO> &result);
    void on_passwordUpdated(const Result<EmptyPasswordTO> &result);

    Ui::CreateViewEditPasswordDialog *ui;
    PasswordViewModel *model;
    PasswordController *controller;
    QList<QFrame *> dividers;
    bool addAnother = false;
    bool closedByLogout = false;
    QString currentPassword;
    IAppStateSource *appState;
};
