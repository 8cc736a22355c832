/*
 * Fills the form for one safe: setName() and setType() each pass their value straight to a label
 * and keep no copy.
 */
#include "AddSettingFileSafeView.h"
#include "ui_AddSettingFileSafeView.h"

#include "syncui/widgets/SpacePresentation.h"

AddSettingFileSafeView::AddSettingFileSafeView(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::AddSettingFileSafeView)
{
    ui->setupUi(this);
    // Names are shown as they are, never as markup.
    ui->fileSafeName->setTextFormat(Qt::PlainText);
}

AddSettingFileSafeView::~AddSettingFileSafeView()
{
    // Frees the struct of pointers; the widgets themselves are children of this frame.
    delete ui;
}

void AddSettingFileSafeView::setName(const QString &name)
{
    ui->fileSafeName->setText(name);
}

void AddSettingFileSafeView::setType(const QString &spaceType)
{
    ui->iconLabel->setPixmap(spaceIcon(spaceType, false, Medium));
}
