#pragma once

#include <QFrame>
#include <QList>

class AdvancedStorageLocationView;
class AppLocations;
class DirUtil;
class FileSafeDao;
class SyncSettingsDao;

namespace Ui {
class WizardView;
}

// The first-run wizard: a stack of eight fixed pages, of which one run shows
// those of its page list, in that order. Finishing applies the choices.
class WizardView : public QFrame
{
    Q_OBJECT
public:
    // Page ids: the positions in the page stack.
    enum PageId {
        WelcomePage = 0,
        FoldersPage = 1,
        GlancePage = 2,
        PasswordSafePage = 3,
        FinishedPage = 4,
        EncryptionPage1 = 5,
        EncryptionPage2 = 6,
        EncryptionPage3 = 7
    };

    WizardView(DirUtil *dirUtil, FileSafeDao *fileSafeDao, AppLocations *appLocations,
               SyncSettingsDao *syncSettingsDao, QWidget *parent = nullptr);
    ~WizardView() override;

    // Replaces the page list (never empty) and shows its first page.
    void setPages(const QList<int> &pages);
    void setPageCounterVisible(bool visible);

signals:
    void wizardFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void next();
    void back();
    void finish();
    void on_selectAllCheckBoxStateChanged(int newState);
    void on_wizPage5ContentLabel_linkActivated(QString link);

private:
    void showPage(int position);
    bool isLastPosition() const { return currentPosition == pages.size() - 1; }

    Ui::WizardView *ui;
    QList<int> pages;
    int currentPosition = 0;
    AdvancedStorageLocationView *storageLocationView;
};
