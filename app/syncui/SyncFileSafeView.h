#pragma once

#include <QFrame>

namespace Ui {
class SyncFileSafeView;
}

// A file safe in the storage-location table: its type icon and its name.
class SyncFileSafeView : public QFrame
{
    Q_OBJECT
public:
    explicit SyncFileSafeView(QWidget *parent = nullptr);
    ~SyncFileSafeView() override;

    void setSpaceName(const QString &name);
    void setSpaceType(const QString &safeType);

private:
    Ui::SyncFileSafeView *ui;
};
