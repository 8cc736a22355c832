/*
 * Creates and removes cell buttons while painting: a cell that is hovered or focused gets one, and
 * loses it at the next repaint without that state. A click emits selected with the cell's id and
 * text.
 */
#include "passwords/PasswordCellDelegate.h"

#include "mainui/widgets/PushButton.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>

PasswordCellDelegate::PasswordCellDelegate(QAbstractItemView *view, int column)
    : QStyledItemDelegate(view)
    , view(view)
{
    switch (column) {
    case 0:
        buttonText = tr("Edit");
        break;
    case 1:
    case 2:
        buttonText = tr("Copy");
        break;
    case 3:
        buttonText = tr("Open");
        break;
    default:
        break;
    }
}

QSize PasswordCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Twice the default height leaves room for the button.
    size.setHeight(size.height() * 2);
    return size;
}

void PasswordCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool active = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    // An empty cell has nothing to copy or open, so it gets no button and no painting.
    if (index.data(Qt::DisplayRole).toString().isEmpty())
        return;
    QWidget *widget = view->indexWidget(index);
    // paint runs often; the widget check keeps it from building a new button each time.
    if (active && !widget) {
        QStyleOptionViewItem cellOption(option);
        initStyleOption(&cellOption, index);
        auto *frame = new QFrame;
        frame->setGeometry(cellOption.rect);
        auto *button = new PushButton(buttonText, frame);
        // Copied now, because the index may no longer be valid when the button is clicked.
        const QString display = index.data(Qt::DisplayRole).toString();
        const QString pwdId = index.data(Qt::UserRole).toString();
        auto *self = const_cast<PasswordCellDelegate *>(this);
        connect(button, &QPushButton::clicked, self, [self, button, display, pwdId]() {
            emit self->selected(button->mapToGlobal(QPoint(0, 10)), pwdId, display);
        });
        // Drops the link to the earlier button, so activate clicks only the newest one.
        disconnect(self, &PasswordCellDelegate::activate, nullptr, nullptr);
        connect(self, &PasswordCellDelegate::activate, button, &QPushButton::click);
        auto *layout = new QHBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(button, 0, Qt::AlignRight | Qt::AlignVCenter);
        layout->setAlignment(Qt::AlignCenter);
        // The view takes ownership of the frame and deletes it when the index widget is replaced
        // or set to null.
        view->setIndexWidget(index, frame);
    } else if (!active && widget) {
        view->setIndexWidget(index, nullptr);
    }
    QStyledItemDelegate::paint(painter, option, index);
}
