/*
 * Compares the X11 selection with the given texts and empties it at the first match; platforms
 * without a selection are left alone.
 */
#include "passwords/ClipboardSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

void clearSelectionHolding(const QStringList &texts)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection())
        return;
    const QString held = clipboard->text(QClipboard::Selection);
    // Every text contains the empty string, so an empty selection would otherwise count as a
    // match.
    if (held.isEmpty())
        return;
    for (const QString &text : texts) {
        // A selection of part of the field counts too.
        if (!text.isEmpty() && text.contains(held)) {
            clipboard->clear(QClipboard::Selection);
            return;
        }
    }
}
