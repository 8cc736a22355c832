#pragma once

#include "sync/ProgressInfo.h"

#include <QFrame>

namespace Ui {
class StatusBarView;
}

class FeaturesUtil;
class SyncHistoryDao;

// The line in the main window's status bar: program and version, account,
// the file safe being synced and where the run stands; after a run, when the
// last one ended. Five Alt-presses on it open the debug dialog.
class StatusBarView : public QFrame
{
    Q_OBJECT
public:
    StatusBarView(SyncHistoryDao *syncHistoryDao, QWidget *parent = nullptr);
    ~StatusBarView() override;

    void showMessage(const QString &text);
    // Warns in the error look for as long as the session ignores TLS errors.
    void showIgnoringSslErrors(bool ignoring);
    FeaturesUtil *hiddenTrigger() const { return featuresUtil; }

signals:
    void on_hiddenFeatureTriggered();

public slots:
    void on_syncProgress(bool ok, ProgressInfo pi);
    void on_syncCanceled();
    // The engine reports a setting's end before it records the run as
    // finished; the end of the whole run finds the record.
    void on_syncFinished();
    void showAll();
    void hideAll();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showProgressText();
    void clearFileSafe();
    QString lastFinishedRunTime() const;
    void showLastSync();

    Ui::StatusBarView *ui;
    SyncHistoryDao *syncHistoryDao;
    FeaturesUtil *featuresUtil;
    QString phaseText;
    QString detailText;
    // A transfer's line: the phase with the transfer's detail, or the phase
    // alone where the bar has no room for both.
    QString progressText;
    QString progressPhase;
};
