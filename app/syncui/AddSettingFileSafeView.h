#pragma once

#include <QFrame>

namespace Ui {
class AddSettingFileSafeView;
}

// One file safe in the add-setting wizard's list: its icon and its name.
class AddSettingFileSafeView : public QFrame
{
    Q_OBJECT
public:
    explicit AddSettingFileSafeView(QWidget *parent = nullptr);
    ~AddSettingFileSafeView() override;

    void setName(const QString &name);
    void setType(const QString &spaceType);

private:
    Ui::AddSettingFileSafeView *ui;
};
