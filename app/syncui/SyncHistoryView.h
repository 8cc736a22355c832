#pragma once

#include "syncui/ISyncHistoryView.h"

#include <QDateTime>
#include <QModelIndex>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class SyncHistoryDao;

namespace Ui {
class SyncHistoryView;
}

// The "Activity" sub-tab: what the sync runs did, newest first, read from
// the history for a chosen period and kept current while a run goes on.
// It shows files in the file manager but never opens or runs them.
class SyncHistoryView : public ISyncHistoryView
{
    Q_OBJECT
public:
    enum Column { ActionColumn = 0, ItemColumn = 1, StatusColumn = 2, TimeColumn = 3 };
    enum Role {
        RowIdRole = Qt::UserRole + 1,
        LocalPathRole = Qt::UserRole + 2,
        ActionTypeRole = Qt::UserRole + 3,
        StatusRole = Qt::UserRole + 4,
        ErrorTextRole = Qt::UserRole + 5
    };
    enum Filter { Today = 0, Yesterday = 1, LastHour = 2, Range = 3 };

    static const int rowLimit = 1000;

    using Clock = std::function<QDateTime()>;

    SyncHistoryView(SyncHistoryDao *dao, QWidget *parent = nullptr);
    // For tests: another clock.
    SyncHistoryView(SyncHistoryDao *dao, Clock clock, QWidget *parent = nullptr);
    ~SyncHistoryView() override;

public slots:
    void on_syncCanceled() override;
    void on_syncProgress(bool ok, ProgressInfo pi) override;
    void on_syncExecutedOne(bool ok, QString msg, SyncAction sa) override;
    void clear() override;
    void updateModel() override;

private slots:
    void on_refreshButton_clicked();
    void on_selectFilterComboBox_currentIndexChanged(int index);
    void on_historyTableView_clicked(QModelIndex mi);
    void on_historyTableView_doubleClicked(QModelIndex mi);
    void on_historyTableView_customContextMenuRequested(QPoint p);
    void on_copyFsPathToClipboard();
    void on_openFsItemInFileManager();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    void initHistoryTable();
    void loadTableContent(QStandardItemModel *model);
    QList<QStandardItem *> buildRow(qint64 id, int actionType, const QString &remoteDisplayPath,
                                    const QString &localPath, int status, const QString &errorText,
                                    const QDateTime &time) const;
    void addStatusWidget(int row);
    void installModel(QStandardItemModel *model);
    int removeDuplicateRowsById(qint64 id);
    int removeRowsById(qint64 id);
    void setHeaders(QStandardItemModel *model) const;

    Ui::SyncHistoryView *form;
    SyncHistoryDao *dao;
    int lastProgressDone = 0;
    // The engine reports a finished transfer with the next count, so the
    // count alone does not tell the next transfer's first report.
    qint64 lastProgressActionId = 0;
    bool progressShown = false;
    QMenu *menu = nullptr;
    QAction *showAction = nullptr;
    QString showTemplate;
    QString selectedPath;
    QStandardItemModel *model = nullptr;
    Clock clock;
};
