#include "syncui/ActivityStatusView.h"
#include "ui_ActivityStatusView.h"

#include "mainui/widgets/StyleClass.h"
#include "sync/SyncAction.h"

#include <QCursor>
#include <QDesktopServices>
#include <QToolTip>
#include <QUrl>

namespace {
const char *const errorClass = "error";
const char *const unknownClass = "unknown";
} // namespace

ActivityStatusView::ActivityStatusView(QWidget *parent)
    : QFrame(parent)
    , form(new Ui::ActivityStatusView)
{
    form->setupUi(this);
    // The word is ours; the reason in the tool tip may carry a file name.
    form->statusLabel->setTextFormat(Qt::PlainText);
}

ActivityStatusView::~ActivityStatusView()
{
    delete form;
}

void ActivityStatusView::setStatus(int newStatus, const QString &reason)
{
    status = newStatus;
    form->statusLabel->setText(SyncAction::actionStatusName(status, false));
    // Tool tips render rich text: the reason (a service's text or a file
    // name) is escaped; the description's own line break stays markup.
    setToolTip(SyncAction::actionStatusDescription(status, reason.toHtmlEscaped()));
    const QString url = SyncAction::actionStatusHelpUrl(status);
    if (!url.isEmpty())
        form->infoButton->setToolTip(tr("See: %1").arg(url));
    form->infoButton->setVisible(status > SyncAction::STATUS_OK);

    removeStyleClass(form->statusLabel, QLatin1String(errorClass));
    removeStyleClass(form->statusLabel, QLatin1String(unknownClass));
    if (status == SyncAction::STATUS_UNDEFINED || (status > SyncAction::STATUS_OK && status < SyncAction::ERR_START))
        addStyleClass(form->statusLabel, QLatin1String(unknownClass));
    else if (status > SyncAction::ERR_START)
        addStyleClass(form->statusLabel, QLatin1String(errorClass));
}

void ActivityStatusView::on_infoButton_clicked()
{
    const QString url = SyncAction::actionStatusHelpUrl(status);
    if (url.isEmpty()) {
        QToolTip::showText(QCursor::pos(), toolTip(), this);
        return;
    }
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}
