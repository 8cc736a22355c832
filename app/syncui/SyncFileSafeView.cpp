/*
 * Shows a file safe as a small type icon beside its name.
 */
#include "SyncFileSafeView.h"
#include "ui_SyncFileSafeView.h"

#include "syncui/widgets/SpacePresentation.h"

SyncFileSafeView::SyncFileSafeView(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SyncFileSafeView)
{
    ui->setupUi(this);
    // Keeps the label from guessing the format: a name that looks like markup is shown literally.
    ui->spaceName->setTextFormat(Qt::PlainText);
}

SyncFileSafeView::~SyncFileSafeView()
{
    delete ui;
}

void SyncFileSafeView::setSpaceName(const QString &name)
{
    ui->spaceName->setText(name);
}

void SyncFileSafeView::setSpaceType(const QString &safeType)
{
    ui->spaceIcon->setPixmap(spaceIcon(safeType, false, Small));
}
