#include "mainui/CrashReportDialog.h"

#include "ui_CrashReportDialog.h"

#include "core/DirUtil.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// A brand whose look hides the "Yes" button words the text with this link instead.
const char showDumpLink[] = "#show-crash-report";

} // namespace

CrashReportDialog::CrashReportDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui::CrashReportDialog)
{
    ui->setupUi(this);
    ui->infoLabel->setText(
        tr("Your last ${APP_NAME} session quit unexpectedly. Do you want to send us the crash report to help us "
           "improving ${APP_NAME}? The crash report does not contain any personal data from your "
           "${SERVICE_NAME}.<br/><br/>Clicking \"YES\" forwards you to the crash report. Please send the file "
           "ending in \".dmp\" by e-mail to <a href=\"mailto:${SUPPORT_EMAIL}?subject=Crash%20Dump%20Report\">"
           "${SUPPORT_EMAIL}</a>."));
    // The dialog follows the links itself, as one of them shows the dump; the
    // keyboard reaches them too, as the buttons take no focus.
    ui->infoLabel->setOpenExternalLinks(false);
    ui->infoLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(ui->infoLabel, &QLabel::linkActivated, this, [this](const QString &link) {
        if (link == QLatin1String(showDumpLink))
            DirUtil::showInGraphicalShell(m_dumpFilePath);
        else
            QDesktopServices::openUrl(QUrl(link));
    });
    // The form's height cuts the wrapped text off; the layout knows better.
    resize(width(), qMax(height(), heightForWidth(width())));
}

CrashReportDialog::~CrashReportDialog()
{
    delete ui;
}

void CrashReportDialog::on_showButton_clicked()
{
    close();
}

void CrashReportDialog::on_closeButton_clicked()
{
    DirUtil::showInGraphicalShell(m_dumpFilePath);
}
