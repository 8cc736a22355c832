#pragma once

#include <QPointer>
#include <QScrollBar>

// A scroll bar that can mirror another one: values move both ways, the range
// follows the observed bar, and the policy decides when this bar shows. Lets a
// view place a scroll bar of its own below a table.
class ScrollBar : public QScrollBar
{
    Q_OBJECT
    Q_PROPERTY(Qt::ScrollBarPolicy policy READ policy WRITE setPolicy)

public:
    explicit ScrollBar(QWidget *parent = nullptr);

    void observe(QScrollBar *other);
    void unobserve();

    Qt::ScrollBarPolicy policy() const { return m_policy; }
    void setPolicy(Qt::ScrollBarPolicy policy);

public slots:
    void observePolicy();

private:
    QPointer<QScrollBar> m_observed;
    Qt::ScrollBarPolicy m_policy = Qt::ScrollBarAsNeeded;
};
