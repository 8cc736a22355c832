#pragma once

#include <QFrame>
#include <QList>

class AppLocations;
class DirUtil;
class FileSafeDao;
class QLabel;
class SyncSettingsDao;

// The first-run wizard (reduced form): the page list the main window sets,
// the page counter, and the finish.
class WizardView : public QFrame
{
    Q_OBJECT
public:
    WizardView(DirUtil *dirUtil, FileSafeDao *fileSafeDao, AppLocations *appLocations,
               SyncSettingsDao *syncSettingsDao, QWidget *parent = nullptr);

    void setPages(const QList<int> &pages);
    void setPageCounterVisible(bool visible);

signals:
    void wizardFinished();

private:
    QList<int> m_pages{0, 1, 2, 3, 4};
    QLabel *pageNumLabel;
};
