#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws the cells of one column of the password table and gives the cell
// under the mouse, or with the focus, a button ("Edit", "Copy", "Open").
class PasswordCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    PasswordCellDelegate(QAbstractItemView *view, int column);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void selected(QPoint origin, QString pwdId, QString cellData);
    // Clicks the newest cell button of this delegate.
    void activate();

private:
    QAbstractItemView *view;
    QString buttonText;
};
