/*
 * Drives the page from one table that ties each TAN procedure to its combo box entry, validator,
 * frame and texts. Requests, challenges and failures are kept in three lists, and updateForm
 * derives what is visible and enabled from them. An attempt starts with setTwoFactorMethods, then
 * prepareTanForm, which selects a procedure and may emit a request; the answer arrives through one
 * of the challenge slots or showRequestFailure. Submitting or cancelling emits its signal and then
 * empties the attempt's state.
 */
#include "mainui/VeltoTwoFactorView.h"

#include "mainui/widgets/StyleClass.h"
#include "ui_VeltoTwoFactorView.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QMovie>
#include <QRegExpValidator>

namespace {

// Accepts exactly count digits: with 6 the pattern becomes \d{6}, so "12345" may be typed but is
// not yet acceptable input. The parent owns the validator.
QValidator *digits(int count, QObject *parent)
{
    return new QRegExpValidator(QRegExp(QStringLiteral("\\d{%1}").arg(count)), parent);
}

} // namespace

VeltoTwoFactorView::VeltoTwoFactorView(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VeltoTwoFactorView)
{
    ui->setupUi(this);
    // The order counts: the first row is the fallback of the lookups, and prepareTanForm takes the
    // first offered row. The second value must match the entry's position in the combo box. Only
    // mTAN has false for automatic requests, so it waits for a button press.
    methods = {
        {TwoFactorMethod::PHOTOTAN, 0, digits(7, this), true, ui->phototanFrame, ui->phototanLabel,
         tr("LABEL_2FA_PHOTOTAN_LOCKED_TEXT"), tr("LABEL_2FA_PHOTOTAN_LOCKED_TEXT"),
         tr("LABEL_2FA_PHOTOTAN_UNSUPPORTED_TEXT")},
        {TwoFactorMethod::MTAN, 1, digits(6, this), false, ui->mtanFrame, ui->mtanLabel,
         tr("LABEL_2FA_MTAN_LOCKED_TEXT"), tr("LABEL_2FA_MTAN_LOCKED_TEXT"), tr("LABEL_2FA_MTAN_UNSUPPORTED_TEXT")},
        {TwoFactorMethod::ITAN, 2, digits(6, this), true, ui->itanFrame, ui->itanLabel,
         tr("LABEL_2FA_ITAN_LOCKED_TEMP_TEXT"), tr("LABEL_2FA_ITAN_LOCKED_PERM_TEXT"),
         tr("LABEL_2FA_ITAN_UNSUPPORTED_TEXT")},
    };

    spinner = new QMovie(QStringLiteral(":/res/tabs/spinner_animated_32x32.gif"), QByteArray(), this);
    spinner->setScaledSize(QSize(32, 32));
    // The movie keeps running from here on; waiting is shown by making its frame visible.
    spinner->start();
    ui->spinnerLabel->setMovie(spinner);
    ui->spinnerFrame->hide();

    connect(ui->tanMethodComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VeltoTwoFactorView::selectTanMethod);
    connect(ui->requestTanButton, &QPushButton::clicked, this, &VeltoTwoFactorView::requestTanChallenge);
    connect(ui->abortButton, &QPushButton::clicked, this, &VeltoTwoFactorView::cancel);
    connect(ui->proceedButton, &QPushButton::clicked, this, &VeltoTwoFactorView::submit);
    connect(ui->tanInputLine, &QLineEdit::textChanged, this, &VeltoTwoFactorView::updateForm);
}

VeltoTwoFactorView::~VeltoTwoFactorView()
{
    delete ui;
}

// An unknown method yields the first row. The reference stays valid because the table is filled
// once, in the constructor.
const VeltoTwoFactorView::MethodInfo &VeltoTwoFactorView::methodInfo(TwoFactorMethod method) const
{
    for (const MethodInfo &info : methods) {
        if (info.method == method)
            return info;
    }
    return methods.first();
}

// Null means that no row has this index, for example -1 when the combo box has no selection.
const VeltoTwoFactorView::MethodInfo *VeltoTwoFactorView::methodInfoAt(int comboIndex) const
{
    for (const MethodInfo &info : methods) {
        if (info.comboIndex == comboIndex)
            return &info;
    }
    return nullptr;
}

const VeltoTwoFactorView::MethodInfo &VeltoTwoFactorView::currentMethodInfo() const
{
    const MethodInfo *info = methodInfoAt(ui->tanMethodComboBox->currentIndex());
    return info ? *info : methods.first();
}

// Before a challenge, mTAN shows the request button and hides the proceed button. Once challenged,
// the input line and the proceed button appear, and the latter is enabled at six digits. An
// automatic procedure shows the request button only after a failed request.
void VeltoTwoFactorView::updateForm()
{
    const MethodInfo &current = currentMethodInfo();
    for (const MethodInfo &info : methods)
        info.frame->setVisible(info.comboIndex == current.comboIndex);
    ui->spinnerFrame->setVisible(pendingMethods.contains(current.method));
    // Has to precede the hasAcceptableInput check below, which judges the text by the validator of
    // the selected procedure.
    ui->tanInputLine->setValidator(current.validator);
    const bool challenged = challengedMethods.contains(current.method);
    ui->tanInputLine->setVisible(challenged);
    const bool requestVisible =
        (!current.requestsAutomatically || failedMethods.contains(current.method)) && !challenged;
    ui->requestTanButton->setVisible(requestVisible);
    ui->requestTanButton->setEnabled(!pendingMethods.contains(current.method)
                                     && methodStates[current.method] == TwoFactorMethodState::ACTIVE);
    ui->proceedButton->setVisible(!requestVisible);
    ui->proceedButton->setEnabled(ui->tanInputLine->hasAcceptableInput());
}

void VeltoTwoFactorView::focusTanInput()
{
    updateForm();
    ui->tanInputLine->setFocus();
}

void VeltoTwoFactorView::selectTanMethod(int index)
{
    ui->errorFrame->hide();
    const MethodInfo *info = methodInfoAt(index);
    // A TAN typed for the previous selection does not belong to this one.
    ui->tanInputLine->clear();
    if (!info) {
        updateForm();
        return;
    }
    // A challenge already received is reused, and a request still waiting is left to finish.
    // Otherwise the state decides: a locked or unsupported procedure explains itself, and an
    // active one may request its challenge at once.
    if (challengedMethods.contains(info->method)) {
        focusTanInput();
    } else if (!pendingMethods.contains(info->method)) {
        const TwoFactorMethodState state = methodStates[info->method];
        if (state == TwoFactorMethodState::PERMANENTLY_LOCKED)
            showMethodError(info->method, info->permanentlyLockedText);
        else if (state == TwoFactorMethodState::TEMPORARILY_LOCKED)
            showMethodError(info->method, info->temporarilyLockedText);
        else if (state != TwoFactorMethodState::ACTIVE)
            showMethodError(info->method, info->unsupportedText);
        else if (info->requestsAutomatically)
            requestTanChallenge();
    }
    updateForm();
}

void VeltoTwoFactorView::requestTanChallenge()
{
    const TwoFactorMethod method = currentMethodInfo().method;
    // Allows one open request or challenge per procedure, so switching back and forth does not ask
    // again.
    if (pendingMethods.contains(method) || challengedMethods.contains(method))
        return;
    // Noted before the signal goes out, because a directly connected receiver may answer during
    // the emit and showRequestFailure ignores procedures that are not pending.
    pendingMethods.append(method);
    if (failedMethods.removeAll(method) > 0) {
        const MethodInfo &info = methodInfo(method);
        info.label->clear();
        removeStyleClass(info.label, QStringLiteral("error"));
    }
    emit requestTanMethod(method);
    updateForm();
}

void VeltoTwoFactorView::showRequestFailure(TwoFactorMethod method)
{
    // Only a request of this attempt that still waits can fail.
    if (!pendingMethods.contains(method))
        return;
    if (!failedMethods.contains(method))
        failedMethods.append(method);
    // This also takes the procedure off the pending list, so the updateForm that follows hides the
    // spinner and can enable the request button.
    showMethodError(method, tr("The TAN could not be requested. Please try again or select another TAN procedure."));
    updateForm();
}

// After a wrong TAN the user's procedure stays selected; otherwise the first offered one is
// chosen. Both paths read the states that reset has emptied, so setTwoFactorMethods has to come
// first.
void VeltoTwoFactorView::prepareTanForm(bool userError)
{
    if (userError) {
        selectTanMethod(ui->tanMethodComboBox->currentIndex());
        // Shown last, since selectTanMethod hides this frame.
        ui->errorFrame->show();
        return;
    }
    for (const MethodInfo &info : methods) {
        if (!ui->tanMethodComboBox->isItemVisible(info.comboIndex))
            continue;
        {
            // The selection is handled by the explicit call below. The signal would handle it a
            // second time, and it would not come at all if the index is already current.
            const QSignalBlocker block(ui->tanMethodComboBox);
            ui->tanMethodComboBox->setCurrentIndex(info.comboIndex);
        }
        selectTanMethod(info.comboIndex);
        break;
    }
    ui->errorFrame->hide();
}

void VeltoTwoFactorView::setTwoFactorMethods(QMap<TwoFactorMethod, TwoFactorMethodState> supported2fa)
{
    methodStates = supported2fa;
    const QSignalBlocker block(ui->tanMethodComboBox);
    for (const MethodInfo &info : methods) {
        // Locked procedures stay selectable so that choosing one can show the reason; just missing
        // and INACTIVE ones are hidden.
        const bool offered =
            supported2fa.contains(info.method) && supported2fa.value(info.method) != TwoFactorMethodState::INACTIVE;
        ui->tanMethodComboBox->setItemVisible(info.comboIndex, offered);
    }
}

// A challenge for a procedure that is not selected waits in its label. Selecting it later finds it
// in the challenged list and goes straight to the input.
void VeltoTwoFactorView::showChallenge(TwoFactorMethod method, const QString &text)
{
    pendingMethods.removeAll(method);
    challengedMethods.append(method);
    const MethodInfo &info = methodInfo(method);
    info.label->setText(text);
    removeStyleClass(info.label, QStringLiteral("error"));
    if (info.comboIndex == ui->tanMethodComboBox->currentIndex())
        focusTanInput();
}

// Does not refresh the form; each caller runs updateForm afterwards.
void VeltoTwoFactorView::showMethodError(TwoFactorMethod method, const QString &text)
{
    pendingMethods.removeAll(method);
    const MethodInfo &info = methodInfo(method);
    info.label->setText(text);
    addStyleClass(info.label, QStringLiteral("error"));
}

// The call itself tells that the TAN was sent. The text shows the number stored by setSmsNumber,
// which therefore has to be called earlier.
void VeltoTwoFactorView::setSmsReference(QString reference)
{
    Q_UNUSED(reference);
    // The number comes from the service and lands in a rich-text label.
    showChallenge(TwoFactorMethod::MTAN,
                  tr("The TAN was sent to %1. Please enter the TAN in the form field:").arg(smsNumber.toHtmlEscaped()));
}

void VeltoTwoFactorView::setSmsNumber(QString number)
{
    smsNumber = number;
}

void VeltoTwoFactorView::setPhotoTan(QString photoTan)
{
    const QString failure = tr("Unable to display photoTAN");
    if (photoTan.isEmpty()) {
        showMethodError(TwoFactorMethod::PHOTOTAN, failure);
        qCritical("Received empty photoTAN");
        updateForm();
        return;
    }
    // Stays null if the text is too long, the size is unknown or too large, or decoding fails, so
    // one check below covers all these cases.
    QImage image;
    if (photoTan.size() <= kMaxPhotoTanTextLength) {
        QByteArray bytes = QByteArray::fromBase64(photoTan.toLocal8Bit());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // The header's size is checked before any pixel is decoded.
        if (size.isValid() && size.width() <= kMaxPhotoTanSide && size.height() <= kMaxPhotoTanSide)
            image = reader.read();
    }
    if (image.isNull()) {
        showMethodError(TwoFactorMethod::PHOTOTAN, failure);
        qCritical("Unable to decode photoTAN");
        updateForm();
        return;
    }
    ui->phototanImage->setPixmap(QPixmap::fromImage(image));
    showChallenge(TwoFactorMethod::PHOTOTAN,
                  tr("Please scan the graphic with your photoTAN app or photoTAN device. Then enter the TAN in the "
                     "form field only if the details displayed on your smartphone or device are correct."));
}

// Shows the last three characters: "0042" becomes "042", and a shorter text appears whole.
void VeltoTwoFactorView::setITan(QString iTan)
{
    showChallenge(TwoFactorMethod::ITAN, tr("Please enter the TAN with the number %1 in the form field:")
                                             .arg(iTan.right(3).toHtmlEscaped()));
}

void VeltoTwoFactorView::submit()
{
    // Emitted before the reset, which clears the input line.
    emit sendTan(ui->tanInputLine->text());
    reset();
}

void VeltoTwoFactorView::cancel()
{
    emit loginAborted();
    reset();
}

// The selected procedure and the SMS number survive, so prepareTanForm(true) can go on with the
// same procedure.
void VeltoTwoFactorView::reset()
{
    ui->errorFrame->hide();
    ui->mtanLabel->clear();
    ui->phototanImage->clear();
    ui->itanLabel->clear();
    ui->phototanLabel->clear();
    ui->tanInputLine->clear();
    pendingMethods.clear();
    challengedMethods.clear();
    failedMethods.clear();
    methodStates.clear();
}

// Visibility is asked relative to this page, so the answer does not depend on whether the page
// itself is on screen.
bool VeltoTwoFactorView::isProceedAvailable() const
{
    return ui->proceedButton->isVisibleTo(this) && ui->proceedButton->isEnabled();
}

void VeltoTwoFactorView::keyReleaseEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter works under the same conditions as the button, so an incomplete TAN is not sent.
        if (isProceedAvailable())
            submit();
        break;
    default:
        QWidget::keyReleaseEvent(event);
        return;
    }
}
