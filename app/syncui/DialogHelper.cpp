/*
 * Lets the user pick a local folder and settles conflicts with stored sync settings through
 * message boxes. pickValidFolder gets a path from chooseFolder and passes it to checkAndConfirm,
 * which asks about each overlapping setting and about creating a missing folder;
 * pickValidDefaultFolder uses the same dialog but refuses overlaps outright. Both return a null
 * string for cancel and refusal alike. Agreed replacements wait in m_replaced until the caller
 * hands them to replaceSettings, so nothing stored is removed during a pick.
 */
#include "DialogHelper.h"

#include "connection/R9Session.h"
#include "core/TextUtil.h"
#include "database/SyncSettingsDao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Holds the one replaceable chooser. It starts as an empty std::function, which chooseFolder tests
// as false and then falls back to qtFolderDialog.
DialogHelper::FolderChooser &chooser()
{
    static DialogHelper::FolderChooser s_chooser;
    return s_chooser;
}

std::optional<QStringList> qtFolderDialog(QWidget *parent, const QString &title)
{
    // Qt's own dialog: the same on every desktop, and testable offscreen.
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

} // namespace

// Takes the account name at construction, so a later change of account in the session does not
// reach this helper.
DialogHelper::DialogHelper(SyncSettingsDao *dao)
    : DialogHelper(dao, R9Session::instance()->accountName())
{
}

DialogHelper::DialogHelper(SyncSettingsDao *dao, const QString &accountName)
    : m_dao(dao)
    , m_accountName(accountName)
{
}

void DialogHelper::setFolderChooser(FolderChooser folderChooser)
{
    chooser() = std::move(folderChooser);
}

// A returned list has at least one entry, as an empty selection also comes back as nullopt; both
// callers rely on this when they call first(). The who argument is used just for the log lines.
std::optional<QStringList> DialogHelper::chooseFolder(QWidget *parent, const QString &title, const char *who)
{
    const std::optional<QStringList> selected = chooser() ? chooser()(parent, title) : qtFolderDialog(parent, title);
    if (!selected) {
        qDebug("DialogHelper::%s: select local folder canceled", who);
        return std::nullopt;
    }
    for (const QString &entry : *selected)
        qDebug("DialogHelper::%s: selected dir: '%s'", who, qUtf8Printable(escapeNonPrintable(entry)));
    if (selected->isEmpty()) {
        qDebug("DialogHelper::%s: no destination selected", who);
        return std::nullopt;
    }
    return selected;
}

QString DialogHelper::checkAndConfirm(QWidget *parent, const QString &folder, bool createMissing)
{
    // Cleared up front and filled at the very end, so after any early return replacedSettings() is
    // empty and holds no consent from an earlier folder.
    m_replaced.clear();
    const FolderCheck check(m_dao, m_accountName);
    const FolderCheck::Result result = check.check(folder, m_encrypted);
    if (result.refused()) {
        QMessageBox::warning(parent, tr("Folder cannot be synchronized"), result.refusal, QMessageBox::Ok);
        return QString();
    }
    // Every setting over these files is named; all must go for the folder to be used.
    QList<SyncSetting> replaced;
    for (const SyncSetting &setting : result.overlapping) {
        const bool own = setting.accountName() == m_accountName;
        const QString &wording = own ? m_wording.replaceOwn : m_wording.replaceOther;
        // The names are escaped because the question may be shown as rich text. They are filled in
        // by one arg call, so a "%2" inside a folder name is not taken for the next placeholder.
        const QString folderText = QDir::toNativeSeparators(result.path).toHtmlEscaped();
        const QString safeText = setting.safeName().toHtmlEscaped();
        // The own wording names no other user: it has no third placeholder.
        const QString text = wording.isEmpty() ? check.overlapText(result.path, setting, true)
                             : own           ? wording.arg(folderText, safeText)
                                             : wording.arg(folderText, safeText, setting.accountName().toHtmlEscaped());
        const auto answer = QMessageBox::question(parent, tr("Folder already used!"), text,
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        // A No to one setting ends the whole check, even if earlier ones were agreed to;
        // m_replaced is still empty then.
        if (answer != QMessageBox::Yes)
            return QString();
        replaced << setting;
    }
    if (result.missing && createMissing) {
        // The generic texts below contain line-break markup, which a plain text box would show
        // literally, so a wording with plainText has to bring its own createQuestion and
        // createFailed.
        const bool plain = m_wording.plainText;
        const QString native = QDir::toNativeSeparators(result.path);
        const QString shown = plain ? native : native.toHtmlEscaped();
        const QString question = m_wording.createQuestion.isEmpty()
            ? tr("The local folder does not exist:<br/>    %1<br/><br/>Create it?")
            : m_wording.createQuestion;
        QMessageBox ask(QMessageBox::Question, tr("Info"), question.arg(shown), QMessageBox::Yes | QMessageBox::No,
                        parent);
        ask.setTextFormat(plain ? Qt::PlainText : Qt::RichText);
        if (ask.exec() != QMessageBox::Yes)
            return QString();
        if (!QDir().mkpath(result.path)) {
            const QString failed =
                m_wording.createFailed.isEmpty() ? tr("Cannot create folder:<br/>%1") : m_wording.createFailed;
            QMessageBox box(QMessageBox::Information, tr("Info"), failed.arg(plain ? result.path : shown),
                            QMessageBox::Ok, parent);
            box.setTextFormat(plain ? Qt::PlainText : Qt::RichText);
            box.exec();
            return QString();
        }
    }
    m_replaced = replaced;
    return result.path;
}

QString DialogHelper::pickValidFolder(QWidget *parent, const QString &title)
{
    m_replaced.clear();
    const std::optional<QStringList> selected = chooseFolder(parent, title, "pickValidFolder");
    if (!selected || selected->first().isEmpty())
        return QString();
    return checkAndConfirm(parent, selected->first(), true);
}

QString DialogHelper::pickValidDefaultFolder(QWidget *parent, const QString &title)
{
    m_replaced.clear();
    const std::optional<QStringList> selected = chooseFolder(parent, title, "pickValidDefaultFolder");
    if (!selected || selected->first().isEmpty())
        return QString();
    // The base folder only keeps its overlap refusal, by whole segments.
    const FolderCheck check(m_dao, m_accountName);
    const QString path = FolderCheck::resolvedPath(selected->first());
    // The added slash limits the match to whole path segments: "/data/a" is looked up as
    // "/data/a/", which "/data/ab" does not start with. The root is kept as it is, so that it does
    // not become "//".
    const QList<SyncSetting> overlapping = m_dao->getOverlappingList(
        path == QLatin1String("/") ? path : path + QLatin1Char('/'));
    if (!overlapping.isEmpty()) {
        QMessageBox::information(parent, tr("Folder already synchronized"),
                                 check.overlapText(path, overlapping.first(), false), QMessageBox::Ok);
        return QString();
    }
    return path;
}

bool DialogHelper::replaceSettings(SyncSettingsDao *dao, const QList<SyncSetting> &settings)
{
    return replaceSettings(dao, settings, Wording());
}

// Stops at the first failure, with the settings before it already removed. An empty list returns
// true without a message.
bool DialogHelper::replaceSettings(SyncSettingsDao *dao, const QList<SyncSetting> &settings, const Wording &wording)
{
    for (const SyncSetting &setting : settings) {
        if (!dao->remove(setting)) {
            const QString text = wording.removeFailed.isEmpty()
                ? tr("Failed to remove synchronization setting for filesafe \"%1\"")
                : wording.removeFailed;
            // The name is not escaped because plainMessage shows plain text.
            plainMessage(QMessageBox::Warning, nullptr, tr("Warning"), text.arg(setting.safeName()));
            return false;
        }
    }
    return true;
}

void DialogHelper::plainMessage(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
