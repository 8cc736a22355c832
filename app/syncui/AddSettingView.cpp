/*
 * Runs a paged dialog that gathers a safe, a local folder, a remote folder and the sync and
 * encryption options, and stores them as one SyncSetting. The constructor requests the safes, and
 * on_getFilesafes() puts each into a table item whose data roles later handlers and save() read
 * back. forward() and backward() change the page, and updateButtonBar() derives the buttons from
 * the current page and its inputs, so it has to run after a change to either. Nothing is stored
 * before save(), which returns early, leaving the dialog open, when a check or a confirmation
 * fails.
 */
#include "AddSettingView.h"
#include "ui_AddSettingView.h"

#include "connection/R9Session.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/DirUtil.h"
#include "core/ServerInfo.h"
#include "core/TextUtil.h"
#include "connection/LoginBound.h"
#include "database/FileSafeDao.h"
#include "database/SyncSettingsDao.h"
#include "sync/FilesafeRI.h"
#include "syncui/AddSettingFileSafeView.h"
#include "syncui/DialogHelper.h"
#include "syncui/RemoteFolderDialog.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMovie>

namespace {
// Data roles of the table items. They start above Qt::UserRole, so they do not collide with the
// roles Qt uses itself, and each needs its own number, since all four are set on the same item.
const int SafeIdRole = Qt::UserRole + 1;
const int SafeTypeRole = Qt::UserRole + 2;
const int SafeNameRole = Qt::UserRole + 3;
const int RootFolderRole = Qt::UserRole + 4;
// Config key that remembers the ticked confirmation: save() writes it, and the constructor reads
// it to decide whether the box is still shown.
const char *const understoodKey = "warning/encryption_understood";
} // namespace

// Builds the help text for readMoreBrowser. It is a free function, so it calls
// AddSettingView::tr() to keep its strings in the dialog's translation context. The texts go into
// the HTML unescaped, so a translation containing an angle bracket or an ampersand would be read
// as markup.
static QString readMoreDocument()
{
    const QString p = QStringLiteral("<p style=\"margin-top:12px; margin-bottom:12px; font-size:11pt;\">%1</p>");
    // Question and answer are filled in by one arg() call with two arguments, so a percent sign
    // with a digit in the question is not taken for the answer's place. The result then becomes
    // the body of one paragraph of p.
    auto qa = [&p](const QString &q, const QString &a) { return p.arg(QStringLiteral("<b>%1</b><br/>%2").arg(q, a)); };
    QString html = QStringLiteral("<html><body>");
    html += p.arg(QStringLiteral("<b>%1</b>").arg(AddSettingView::tr("Introduction to Local Encryption")));
    html += p.arg(AddSettingView::tr(
        "As an extra layer of security, the ${APP_NAME} is now able to store data on your machine in an encrypted "
        "form. Before you proceed to set up a locally encrypted folder, please carefully read through the information "
        "below and on the next page."));
    html += p.arg(AddSettingView::tr(
        "Locally encrypted data will only be available in a readable, unencrypted format when the ${APP_NAME} is "
        "running, so it is highly recommended to allow the client to start automatically when your computer performs "
        "a startup. Furthermore, despite the fact that every measure has been taken to ensure that the encryption is "
        "efficient, it may cause slower operations on SSD (solid-state drives)."));
    html += p.arg(AddSettingView::tr("Introduction to Local Encryption"));
    html += qa(AddSettingView::tr("What happens if I forget the password to my local user account?"),
               AddSettingView::tr("You lose access to the local copy of your data if you forget the password you are "
                                  "using to log on to your computer. The data will however still be accessible to you "
                                  "if you log in to your online ${SERVICE_NAME} account."));
    html += qa(AddSettingView::tr("Can other users of my computer access my encrypted files?"),
               AddSettingView::tr("Other users of your computer will not have access to your data unless you provide "
                                  "them with your user account password. This also means that synchronizing the data "
                                  "to a NAS (network-attached-storage) or to a USB stick will make the data "
                                  "inaccessible on other machines."));
    html += qa(AddSettingView::tr("Do I need to be online to access my locally encrypted data?"),
               AddSettingView::tr("Only if you want it that way. With the setting \"Allow access to encrypted files "
                                  "when not logged in\" (off unless you turn it on) you can open, read and work with "
                                  "your files while you are offline; without it they are available only while you are "
                                  "logged in to ${SERVICE_NAME}."));
    html += qa(AddSettingView::tr("Which parts of my ${SERVICE_NAME} can I encrypt locally?"),
               AddSettingView::tr("When you sync a new safe (either your private safe or a team safe) you can decide "
                                  "whether you want to set up a normal folder or a locally encrypted folder. Be aware "
                                  "that once you have set up the local folder for a certain part of your "
                                  "${SERVICE_NAME}, you cannot change its settings."));
    html += p.arg(AddSettingView::tr("Introduction to Local Encryption"));
    html += qa(AddSettingView::tr("How will my files appear if I set up a locally encrypted folder?"),
               AddSettingView::tr("If you set up a locally encrypted folder, the data in it is decrypted while the "
                                  "${APP_NAME} runs in your desktop session, after you have unlocked your computer "
                                  "with your password. To you, the locally encrypted folder and files will appear "
                                  "normal: You can open, read and edit your files as before."));
    html += qa(AddSettingView::tr("What’s the added value to local encryption?"),
               AddSettingView::tr("If someone steals your computer, removes the hard drive from it and installs it in "
                                  "another machine, they would normally be able to access your data. This is not "
                                  "possible with locally encrypted data because the decryption key is stored securely "
                                  "on this computer, under your user account."));
    html += qa(AddSettingView::tr("How is the data encrypted locally?"),
               AddSettingView::tr("The data is encrypted by an AES 128bit encryption."));
    html += qa(AddSettingView::tr("Can I encrypt a folder locally and later make it into a normal folder?"),
               AddSettingView::tr("No, once a folder is set up as encrypted, it cannot be changed back to "
                                  "non-encrypted and vice-versa. As a workaround, you can create a new sync "
                                  "configuration."));
    html += qa(AddSettingView::tr("Where are the keys to decrypt my data stored?"),
               AddSettingView::tr("The encryption keys are stored securely on your user account on your computer. "
                                  "Specifically, they are stored in your desktop keyring (Secret Service) and are not "
                                  "sent to the ${SERVICE_NAME} server."));
    return html + QStringLiteral("</body></html>");
}

AddSettingView::AddSettingView(DirUtil *dirUtil, FileSafeDao *fileSafeDao, AppLocations *locations,
                               FilesafeRI *filesafeRI, SyncSettingsDao *syncSettingsDao, QWidget *parent,
                               Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui::AddSettingView)
    , m_dirUtil(dirUtil)
    , m_fileSafeDao(fileSafeDao)
    , m_locations(locations)
    , m_filesafeRI(filesafeRI)
    , m_syncSettingsDao(syncSettingsDao)
{
    // Creates the widgets, so it has to come before any other use of ui. It also connects handlers
    // named after an object and its signal, such as on_tableWidget_clicked(), which have no
    // connect() call below; renaming the widget or the handler breaks that link.
    ui->setupUi(this);
    ui->readMoreBrowser->setHtml(readMoreDocument());

    // The answer may come after this dialog is gone; it is then dropped.
    QPointer<AddSettingView> self(this);
    m_fileSafeDao->getFilesafes(
        forThisLogin<FileSafes>(m_filesafeRI->session(), [self](const Result<FileSafes> &safes) {
            if (self)
                self->on_getFilesafes(safes);
        }));

    ui->stackedWidget->setCurrentIndex(0);
    // This attribute has an effect on macOS alone, where it turns off the focus ring around the
    // two fields.
    ui->localFolderLineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->remoteFolderLineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    // The dialog is the movie's parent because QLabel::setMovie() does not take ownership; the
    // movie is freed together with the dialog.
    m_spinner = new QMovie(QStringLiteral(":/res/tabs/spinner_animated_32x32.gif"), QByteArray(), this);
    m_spinner->setScaledSize(QSize(20, 20));
    ui->spinnerLabel->setMovie(m_spinner);
    m_spinner->start();
    ui->loadingFrame->show();
    // While this is false, clicking a safe overwrites the local folder with a proposal made from
    // the safe's name.
    m_localFolderChosen = false;

    connect(ui->nextButton, &QPushButton::clicked, this, &AddSettingView::forward);
    connect(ui->backButton, &QPushButton::clicked, this, &AddSettingView::backward);
    connect(ui->saveButton, &QPushButton::clicked, this, &AddSettingView::save);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    // These three signals cover inputs updateButtonBar() looks at: the remote folder text decides
    // Next on page 1, and the two check boxes decide Save on page 3.
    connect(ui->remoteFolderLineEdit, &QLineEdit::textChanged, this, &AddSettingView::updateButtonBar);
    connect(ui->encryptionCheckBox, &QCheckBox::toggled, this, &AddSettingView::updateButtonBar);
    connect(ui->encryptionUnderstoodCheckBox, &QCheckBox::toggled, this, &AddSettingView::updateButtonBar);

    // The arrow, the frame and the description are watched through eventFilter(), so a left press
    // on any of them opens or closes the help text.
    ui->readMoreArrow->installEventFilter(this);
    ui->readMoreFrame->installEventFilter(this);
    ui->readMoreDescription->installEventFilter(this);
    // Starts closed. eventFilter() takes the browser's visibility as the open or closed state, so
    // no separate flag is kept.
    ui->readMoreBrowser->hide();

    // A user who confirmed the encryption notice in an earlier, successful save() gets the box
    // ticked and hidden, so page 3 does not ask again. Without a stored value the default false
    // leaves it visible and unticked.
    const bool understood = m_locations->config->getBool(QLatin1String(understoodKey), false);
    ui->encryptionUnderstoodCheckBox->setChecked(understood);
    ui->encryptionUnderstoodCheckBox->setVisible(!understood);

    // Sets the buttons for page 0: Back and Save are hidden, and Next stays disabled until a safe
    // is selected.
    updateButtonBar();
}

AddSettingView::~AddSettingView()
{
    // Deletes the struct of widget pointers. The widgets are children of the dialog and are
    // deleted by QObject.
    delete ui;
}

// Receives the answer to the constructor's request. On success it fills the table and hides the
// loading frame; on failure the frame is left as it is, the spinner is replaced by a message, and
// the table stays empty, so Next on page 0 remains disabled.
void AddSettingView::on_getFilesafes(Result<FileSafes> safes)
{
    m_spinner->stop();
    if (!safes.isOk()) {
        // Not an account without safes: say that the list could not be loaded;
        // the request's own words are for the log.
        qWarning("AddSettingView::on_getFilesafes: unable to get list of file safes: %s",
                 qUtf8Printable(safes.errorMessage()));
        ui->spinnerLabel->hide();
        ui->messageLabel->setText(tr("The list of file safes could not be loaded."));
        return;
    }
    const QList<FilesafeTO_v2> &list = safes.value().safes;
    ui->tableWidget->clear();
    ui->tableWidget->setColumnCount(1);
    // The row count has to be set before the items: QTableWidget does not accept an item for a row
    // it does not have.
    ui->tableWidget->setRowCount(list.size());
    for (int row = 0; row < list.size(); ++row) {
        const FilesafeTO_v2 &safe = list.at(row);
        // The item gets no display text. It carries the safe's data and the tool tip, while the
        // visible name and icon come from the cell widget set in the second loop.
        auto *item = new QTableWidgetItem(QTableWidgetItem::UserType);
        item->setData(SafeIdRole, safe.safeId);
        item->setData(SafeTypeRole, safe.safeType);
        item->setData(SafeNameRole, safe.safeName);
        // Kept on the item because save() uses it as the root folder when the whole safe is
        // synchronized.
        item->setData(RootFolderRole, safe.rootFolderId);
        item->setToolTip(spaceTypeDescriptions(safe.safeType));
        ui->tableWidget->setItem(row, 0, item);
    }
    for (int row = 0; row < list.size(); ++row) {
        QTableWidgetItem *item = ui->tableWidget->item(row, 0);
        auto *view = new AddSettingFileSafeView(this);
        view->setName(item->data(SafeNameRole).toString());
        view->setType(item->data(SafeTypeRole).toString());
        // The table takes ownership of the view, so it is deleted with its cell although it was
        // created with the dialog as parent.
        ui->tableWidget->setCellWidget(row, 0, view);
    }
    // Sizes are computed after the cell widgets are in place, since the items alone have no text
    // to measure. The single column is then stretched, so its width follows the table and not its
    // content.
    ui->tableWidget->resizeColumnsToContents();
    ui->tableWidget->resizeRowsToContents();
    if (ui->tableWidget->columnCount() > 0)
        ui->tableWidget->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->loadingFrame->hide();
}

void AddSettingView::on_tableWidget_doubleClicked(QModelIndex index)
{
    // Applies the click first, so that the next page already shows this safe's name, icon and
    // proposed folder. An invalid index changes nothing and does not turn the page.
    on_tableWidget_clicked(index);
    if (index.isValid())
        forward();
}

void AddSettingView::on_tableWidget_clicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    QTableWidgetItem *item = ui->tableWidget->item(index.row(), 0);
    if (!item)
        return;
    const QString name = item->data(SafeNameRole).toString();
    const QString type = item->data(SafeTypeRole).toString();
    ui->spaceLabel->setTextFormat(Qt::PlainText);
    ui->spaceLabel->setText(name);
    ui->spaceIcon->setPixmap(spaceIcon(type, false, Large));
    // The proposal follows the selected safe until the user has picked a folder in the file
    // dialog; from then on, clicking another safe leaves that folder alone.
    if (!m_localFolderChosen)
        ui->localFolderLineEdit->setText(QDir::toNativeSeparators(m_dirUtil->proposeLocalFolder(name, QString())));
    // The selection decides whether Next is enabled on page 0, so the buttons are derived again.
    updateButtonBar();
}

// Lets the user pick an existing directory. Cancelling or an empty selection leaves both the line
// edit and m_localFolderChosen as they were.
void AddSettingView::on_localFolderButton_clicked()
{
    QFileDialog dialog(this, tr("Select local folder to synchronize"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted) {
        qDebug("SyncSettingDialog::on_openSelectLocalFolderButton_clicked: select local folder canceled");
        return;
    }
    const QStringList selected = dialog.selectedFiles();
    for (const QString &path : selected)
        qDebug("AddSettingView::on_localFolderButton_clicked: selected dir: '%s'",
               qUtf8Printable(escapeNonPrintable(path)));
    if (selected.isEmpty()) {
        qDebug("AddSettingView::on_localFolderButton_clicked: no destination selected");
        return;
    }
    if (!selected.first().isEmpty()) {
        // Shown with the platform's separators, like the proposal it replaces.
        ui->localFolderLineEdit->setText(QDir::toNativeSeparators(selected.first()));
        m_localFolderChosen = true;
    }
}

// Id of the safe in the table's current row, or an empty string when there is no current row or it
// has no item. Both steps of the remote folder choice use it, so they refer to the same row.
QString AddSettingView::currentSafeId() const
{
    const int row = ui->tableWidget->currentRow();
    QTableWidgetItem *item = row < 0 ? nullptr : ui->tableWidget->item(row, 0);
    return item ? item->data(SafeIdRole).toString() : QString();
}

void AddSettingView::on_remoteFolderButton_clicked()
{
    const FilesafeTO_v2 safe = m_fileSafeDao->get(currentSafeId());
    QPointer<AddSettingView> self(this);
    // Asks for the entries of the safe's root; the answer goes on to on_getRemoteFolders(). The
    // guarded pointer turns null when the dialog is destroyed, so a late answer is ignored.
    m_filesafeRI->getObjectInfo(safe.safeId, QStringLiteral("/"), 0, QStringLiteral("d"),
                                forThisLogin<FilesafeObjectsTO_v2>(
                                    m_filesafeRI->session(), [self](const Result<FilesafeObjectsTO_v2> &result) {
                                        if (self)
                                            self->on_getRemoteFolders(result);
                                    }));
    // Blocks input to the whole dialog while the request runs. The user therefore cannot select
    // another safe, and on_getRemoteFolders() finds the same current row when it looks the safe up
    // again.
    setEnabled(false);
}

// Index 0 stands for the whole safe: the folder field is emptied and disabled, and save() uses the
// root. Another entry enables the field and its button and requests the folders at once, without
// waiting for a press of the button.
void AddSettingView::on_remoteFolderComboBox_currentIndexChanged(int index)
{
    if (index == 0) {
        ui->remoteFolderButton->setEnabled(false);
        ui->remoteFolderLineEdit->clear();
        ui->remoteFolderLineEdit->setEnabled(false);
    } else {
        ui->remoteFolderButton->setEnabled(true);
        ui->remoteFolderLineEdit->setEnabled(true);
        on_remoteFolderButton_clicked();
    }
    // Needed although the line edit's textChanged is connected: clearing a field that is already
    // empty emits nothing, yet the new index alone can enable or disable Next.
    updateButtonBar();
}

void AddSettingView::on_getRemoteFolders(Result<FilesafeObjectsTO_v2> result)
{
    // Undoes the setEnabled(false) of the request. It comes before the error check, so that the
    // dialog is usable again after a failure too.
    setEnabled(true);
    if (!result.isOk()) {
        qWarning("AddSettingView::on_getRemoteFolders:Unable to get list of folders: %s",
                 qUtf8Printable(result.errorMessage()));
        DialogHelper::plainMessage(QMessageBox::Warning, this, tr("Warning"),
                                   tr("The folders of the file safe could not be loaded: %1")
                                       .arg(result.errorMessage()));
        return;
    }
    qDebug("AddSettingView::on_getRemoteFolders: Received list of folders [#%d]", result.value().objects.size());
    const FilesafeTO_v2 safe = m_fileSafeDao->get(currentSafeId());
    // A folder dialog left from an earlier request is dropped, so that its choice does not compete
    // with the new one.
    if (m_remoteFolderDialog)
        m_remoteFolderDialog->deleteLater();
    m_remoteFolderDialog = new RemoteFolderDialog(m_filesafeRI, safe, this);
    m_remoteFolderDialog->setObjects(result.value());
    m_remoteFolderDialog->show();
    // show() returns without waiting for the user, so connecting after it still comes before a
    // choice can be made.
    connect(m_remoteFolderDialog, &RemoteFolderDialog::folderSelected, this, &AddSettingView::on_remoteFolderSelected);
}

// Takes over the chosen folder. Path and id belong together: save() stores the text as remote
// directory and m_remoteFolderId as its root folder id.
void AddSettingView::on_remoteFolderSelected(bool, QString fullPath, QString folderId)
{
    if (m_remoteFolderDialog) {
        m_remoteFolderDialog->close();
        // The signal comes from this very dialog, so it is deleted later, once its code has
        // returned; a plain delete would destroy it in the middle of its own call.
        m_remoteFolderDialog->deleteLater();
    }
    ui->remoteFolderLineEdit->setText(fullPath);
    m_remoteFolderId = folderId;
    updateButtonBar();
}

void AddSettingView::forward()
{
    // Closes the help text and so brings the dialog back to its normal height before the page
    // changes.
    toggleReadMore(false);
    // The index is not checked here. updateButtonBar() keeps it in range by hiding Next on the
    // last page and Back on page 0.
    ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() + 1);
    updateButtonBar();
}

void AddSettingView::backward()
{
    toggleReadMore(false);
    ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() - 1);
    updateButtonBar();
}

void AddSettingView::updateButtonBar()
{
    // Common starting state, which the cases below adjust for their page. Setting all four each
    // time keeps a page from inheriting what the previous one had shown or hidden.
    ui->backButton->setVisible(true);
    ui->saveButton->setVisible(false);
    ui->nextButton->setVisible(true);
    ui->topFrame->setVisible(true);
    switch (ui->stackedWidget->currentIndex()) {
    case 0:
        ui->topFrame->setVisible(false);
        ui->backButton->setVisible(false);
        ui->nextButton->setEnabled(!ui->tableWidget->selectedItems().isEmpty());
        break;
    case 1:
        // With index 0, the whole safe, Next is enabled at once. With index 1 and an empty folder
        // field it is disabled until a path is there.
        ui->nextButton->setEnabled(ui->remoteFolderComboBox->currentIndex() == 0
                                   || !ui->remoteFolderLineEdit->text().isEmpty());
        break;
    case 2:
        // Without encryption support there is no page 3 to visit, so the wizard ends here: Save
        // takes the place of Next.
        if (!m_locations->isEncryptionEnabled()) {
            ui->nextButton->setVisible(false);
            ui->saveButton->setVisible(true);
        }
        break;
    case 3:
        // A plain folder can be saved directly; an encrypted one needs the confirmation ticked as
        // well. A user who confirmed earlier has that box ticked by the constructor.
        ui->saveButton->setEnabled(!ui->encryptionCheckBox->isChecked()
                                   || ui->encryptionUnderstoodCheckBox->isChecked());
        ui->nextButton->setVisible(false);
        ui->saveButton->setVisible(true);
        break;
    default:
        break;
    }
}

// Opens or closes the help text and resizes the dialog to match: 440 pixels high when closed, 440
// + 200 = 640 when open, of which the browser takes 160.
void AddSettingView::toggleReadMore(bool visible)
{
    ui->readMoreArrow->setText(visible ? QStringLiteral("▼") : QStringLiteral("►"));
    ui->readMoreBrowser->setFixedHeight(visible ? 160 : 0);
    ui->readMoreBrowser->setVisible(visible);
    setFixedHeight(440 + 200 * (visible ? 1 : 0));
    // Opening the text enables the confirmation box; closing it again does not disable it, so the
    // user can read, close and then tick.
    if (visible)
        ui->encryptionUnderstoodCheckBox->setEnabled(true);
}

bool AddSettingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->readMoreArrow || watched == ui->readMoreDescription || watched == ui->readMoreFrame) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Returning true consumes the press. Otherwise it could travel on to a parent that is
            // watched too, and the text would be toggled twice, ending as it began.
            toggleReadMore(!ui->readMoreBrowser->isVisible());
            return true;
        }
        // Other events of the watched widgets, such as painting, go on to them unchanged.
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

// Turns the inputs into a SyncSetting and stores it. Questions and checks come first, then the
// encryption setup, then the removal of settings in the way, and last the new entry, so that
// cancelling or a missing key leaves the stored settings untouched.
void AddSettingView::save()
{
    SyncSetting setting;
    const int row = ui->tableWidget->currentRow();
    QTableWidgetItem *item = row < 0 ? nullptr : ui->tableWidget->item(row, 0);
    // Without a current row there is no safe to store a setting for.
    if (!item)
        return;
    const QString safeId = item->data(SafeIdRole).toString();
    const QString rootFolderId = item->data(RootFolderRole).toString();
    const FilesafeTO_v2 safe = m_fileSafeDao->get(safeId);

    R9Session *session = R9Session::instance();
    const ServerInfo *server = session->server();
    // The session may have no server, or one without a prefix; both cases store the fixed text
    // undef_s. An empty account name is likewise stored as undef_u, so neither field is left
    // empty.
    const QString serverId = server && !server->prefix().isEmpty() ? server->prefix() : QStringLiteral("undef_s");
    const QString accountName = session->accountName();
    setting.setServerId(serverId);
    setting.setAccountName(accountName.isEmpty() ? QStringLiteral("undef_u") : accountName);
    setting.setSafeId(safe.safeId);
    setting.setSafeName(safe.safeName);
    setting.setSafeType(safe.safeType);

    // One check for every stored folder; settings in the way are removed
    // only once the new setting is about to be stored.
    const bool encrypted = ui->encryptionCheckBox->isChecked();
    DialogHelper helper(m_syncSettingsDao, accountName);
    // Set before checkAndConfirm(), because the helper is to know which kind of folder it checks.
    helper.setEncrypted(encrypted);
    // The wizard's own words, so that a brand can speak of its own safes.
    DialogHelper::Wording wording;
    wording.replaceOwn = tr("The local folder \"%1\" <ul><li>is already synchronized</li><li>or contains a folder "
                            "which is synchronized</li><li>or is within a folder which is synchronized</li></ul>with "
                            "the file safe <b>\"%2\"</b> used by <b>yourself</b>. <br/><br/>Do you want to replace "
                            "that synchronization setting?");
    // Compared with replaceOwn, this text has a third place, for the other user's name.
    // Translations have to keep the numbered places.
    wording.replaceOther = tr("The local folder \"%1\" <ul><li>is already synchronized</li><li>or contains a folder "
                              "which is synchronized</li><li>or is within a folder which is synchronized</li></ul>with "
                              "the file safe <b>\"%2\"</b> used by ${SERVICE_NAME} user <b>\"%3\"</b>. <br/><br/>Do "
                              "you want to replace that synchronization setting?");
    wording.createQuestion = tr("The local folder does not exist:\n    %1\nCreate it?");
    wording.createFailed = tr("Cannot create folder:\n%1");
    wording.removeFailed = tr("Failed to remove settings for filesafe %1");
    wording.plainText = true;
    helper.setWording(wording);
    // An empty result means there is no folder to use, for example because the user declined, so
    // save() stops with the dialog still open.
    const QString localDir = helper.checkAndConfirm(this, ui->localFolderLineEdit->text(), true);
    if (localDir.isEmpty())
        return;
    setting.setLocalDir(localDir);

    // The whole safe is the default: remote directory "/" with the root folder id from the table
    // item.
    setting.setRemoteDir(QStringLiteral("/"));
    setting.setRootFolderId(rootFolderId);
    // A subfolder replaces both values together. With another index than 0 and the text "/Docs",
    // the setting gets "/Docs" and m_remoteFolderId; with the text "/" it keeps the default pair,
    // as the root has its own id.
    if (ui->remoteFolderComboBox->currentIndex() != 0 && ui->remoteFolderLineEdit->text() != QLatin1String("/")) {
        setting.setRemoteDir(QDir::fromNativeSeparators(ui->remoteFolderLineEdit->text()));
        setting.setRootFolderId(m_remoteFolderId);
    }
    // Mode 0 is automatic sync, the ticked state; 1 is stored when the box is not ticked.
    setting.setMode(ui->autoSyncCheckBox->isChecked() ? 0 : 1);
    if (encrypted) {
        try {
            // This can throw, so it runs before anything is removed: on failure the settings that
            // were to be replaced still exist.
            setting.setEncryption(1);
        } catch (const std::exception &e) {
            // Without a key its drive could never start: nothing is stored.
            qWarning("AddSettingView::save: no key for the new setting: %s", e.what());
            DialogHelper::plainMessage(QMessageBox::Warning, nullptr, tr("Warning"),
                                       tr("Failed to add settings for filesafe %1").arg(safe.safeName));
            return;
        }
    }

    // Removes the settings the user agreed to replace. If that fails, the new one is not added
    // next to them. The same wording is passed on, so its removeFailed text applies here.
    if (!DialogHelper::replaceSettings(m_syncSettingsDao, helper.replacedSettings(), wording))
        return;
    if (!m_syncSettingsDao->add(setting)) {
        DialogHelper::plainMessage(QMessageBox::Warning, nullptr, tr("Warning"),
                                   tr("Failed to add settings for filesafe %1").arg(safe.safeName));
        return;
    }
    // The confirmation is remembered after a successful add() alone; a cancelled or failed attempt
    // does not hide the box next time.
    if (ui->encryptionUnderstoodCheckBox->isChecked())
        m_locations->config->setBool(QLatin1String(understoodKey), true);
    // close() hides the dialog and need not destroy it. With the flag reset, a reused dialog
    // proposes local folders again.
    m_localFolderChosen = false;
    close();
}
