#pragma once

#include "connection/EmptyPasswordsTO.h"
#include "connection/Nothing.h"
#include "connection/PasswordIdListTO.h"
#include "connection/Result.h"
#include "passwords/IPasswordsView.h"
#include "passwords/PasswordViewModel.h"
#include "passwords/SinglePasswordTO.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>

namespace Ui {
class PasswordsView;
}

class CustomSortFilterProxyModel;
class IAppStateSource;
class IPasswordHashCheck;
class LockedOverlay;
class PasswordController;
class QAction;
class QMovie;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class Storage;

// The password safe's page: the entries in a table with search, add, view,
// edit and delete, the usage of the account's limit, and the lock.
class PasswordsView : public IPasswordsView
{
    Q_OBJECT

public:
    // passwordCheck opens the lock; appState closes the dialogs at logout.
    PasswordsView(PasswordController *controller, Storage *storage, IPasswordHashCheck *passwordCheck,
                  IAppStateSource *appState, QWidget *parent = nullptr);
    ~PasswordsView() override;

public slots:
    void requestPasswords() override;
    void addNewPassword() override;

private slots:
    void performFiltering(QString text);
    void on_doubleClickRow(QModelIndex index);
    void deleteSelectedPassword();
    void initiateFiltering();
    void filterFieldChanged(int index);
    void delayPasswordSearch();
    void lockAnimated();
    void lockImmediate();
    void unlock();
    void checkLockTimeout();
    void setLocked(bool locked);
    void on_titleEditButtonClicked(QPoint origin, QString pwdId);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitSearchField();
    int titleWidth(int column) const;
    void on_getPasswords(const Result<EmptyPasswordsTO> &result);
    void on_passwordSearchResult(const Result<PasswordIdListTO> &result, int serial);
    void on_deletePassword(const Result<Nothing> &result);
    void on_getPasswordForDialog(const Result<SinglePasswordTO> &result, PasswordViewModel model);

    void initTable();
    void fitColumns();
    void fillModel(const EmptyPasswordsTO &passwords);
    QList<QStandardItem *> createRow(const QString &title, const QString &username, const QString &url,
                                     const QString &pwdId, const QString &comment) const;
    QModelIndex findRowById(const QString &pwdId) const;
    void prepareForEdit(const QModelIndex &index, bool viewOnly);
    void showPasswordDialog(PasswordViewModel model);
    void applyDialogResult(const PasswordViewModel &model);
    void updatePasswordUsage();
    void updateSearchIndicator();
    void showFetchForDialogFailed();
    void addShortcut(const QKeySequence &sequence, void (PasswordsView::*slot)());
    void lock(bool animated);

    Ui::PasswordsView *ui;
    PasswordController *controller;
    Storage *storage;
    IPasswordHashCheck *passwordCheck;
    IAppStateSource *appState;
    QStandardItemModel *model;
    CustomSortFilterProxyModel *proxyModel;
    QList<int> allFieldColumns;
    QTimer *lockTimer;
    QTimer *searchTimer = nullptr;
    QMovie *loadingMovie;
    QMovie *searchMovie;
    // -1 until the first load: the service then decides whether adding is allowed.
    int passwordsMax = -1;
    int passwordCount = 0;
    QString pendingDeleteId;
    // Counts search text changes in "Password" mode: a reply for an older text is dropped.
    int searchSerial = 0;
    // The serial of the search whose reply is awaited, -1 when none is.
    int searchInFlight = -1;
    QList<QAction *> shortcuts;
    QPointer<LockedOverlay> overlay;
};
