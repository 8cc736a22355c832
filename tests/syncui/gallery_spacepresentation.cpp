// Renders every space, attention and message-box picture, each under the
// call that yields it, onto one sheet.

#include "GalleryLanguage.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Builds one captioned picture. The box has no parent yet; adding it to the grid hands it to the
// sheet, which deletes it.
QWidget *cell(const QPixmap &picture, const QString &caption)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    auto *image = new QLabel;
    image->setAlignment(Qt::AlignCenter);
    image->setMinimumSize(48, 48);
    // A null pixmap becomes visible text, so a call that yields no picture still shows up on the
    // sheet.
    if (picture.isNull())
        image->setText(QStringLiteral("(none)"));
    else
        image->setPixmap(picture);
    auto *text = new QLabel(caption);
    text->setAlignment(Qt::AlignCenter);
    QFont small = text->font();
    small.setPointSize(7);
    text->setFont(small);
    layout->addWidget(image);
    layout->addWidget(text);
    return box;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installGalleryLanguage();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // QPixmap::save() does not create directories, so the target is made first.
    QDir().mkpath(out);

    QWidget sheet;
    sheet.setStyleSheet(QStringLiteral("background: white;"));
    auto *grid = new QGridLayout(&sheet);
    const QStringList types{"PRIVATE", "TEAMSAFE", "INBOX", "MAIL_IN", "UNKNOWN"};
    // SyncSize appears twice, without and with the flag, which gives five icons per type; the
    // flagged one has "auto" in its caption.
    const QList<QPair<SpaceIconSize, bool>> sizes{
        {Small, false}, {Medium, false}, {Large, false}, {SyncSize, false}, {SyncSize, true}};
    int row = 0;
    for (const QString &type : types) {
        int column = 0;
        for (const auto &size : sizes) {
            const QString caption = QStringLiteral("%1 %2%3").arg(type, iconSizeName(size.first),
                                                                  size.second ? QStringLiteral(" auto") : QString());
            grid->addWidget(cell(spaceIcon(type, size.second, size.first), caption), row, column++);
        }
        // The syncing frames continue the same row after the five icons, captioned from 1: index 0
        // reads "PRIVATE syncing 1".
        const QList<QPixmap> frames = spaceSyncingIcons(type);
        for (int i = 0; i < frames.size(); ++i)
            grid->addWidget(cell(frames[i], QStringLiteral("%1 syncing %2").arg(type).arg(i + 1)), row, column++);
        ++row;
    }
    int column = 0;
    for (SpaceIconSize size : {Small, Medium, Large, SyncSize})
        grid->addWidget(cell(attentionIcon(size), QStringLiteral("attention %1").arg(iconSizeName(size))), row,
                        column++);
    ++row;
    column = 0;
    const QStringList kinds{"information", "warning", "critical", "question"};
    // The list position is the number passed to messageBoxIcon(), so reordering kinds would put
    // captions under the wrong pictures: "critical" labels the result for 2.
    for (int kind = 0; kind < kinds.size(); ++kind)
        grid->addWidget(cell(messageBoxIcon(kind), QStringLiteral("message %1").arg(kinds[kind])), row, column++);
    // Shows the built-in folder picture next to the file name that folderIconPath() returns.
    grid->addWidget(cell(QPixmap(QStringLiteral(FOLDER_ICON_FILE)), QStringLiteral("folder icon (") +
                         QFileInfo(folderIconPath()).fileName() + QLatin1Char(')')), row, column++);
    // The sheet is never shown, so it must be sized to its layout by hand before grab() renders
    // it.
    sheet.adjustSize();
    sheet.grab().save(out + QStringLiteral("/space_presentation.png"));
    return 0;
}
