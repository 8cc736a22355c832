/*
 * Mirrors another scroll bar through signal connections that observe() sets up and unobserve()
 * takes down. The two-way value link comes to rest because QScrollBar emits valueChanged only when
 * its value really changes.
 */
#include "ScrollBar.h"

ScrollBar::ScrollBar(QWidget *parent)
    : QScrollBar(parent)
{
}

void ScrollBar::observe(QScrollBar *other)
{
    unobserve();
    if (!other)
        return;
    m_observed = other;
    // Range first, since setValue() clamps: with a new bar's 0 to 99, a value of 250 would end at
    // 99.
    setRange(other->minimum(), other->maximum());
    setValue(other->value());
    observePolicy();
    connect(this, &QScrollBar::valueChanged, other, &QScrollBar::setValue);
    connect(other, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    connect(other, &QScrollBar::rangeChanged, this, &QScrollBar::setRange);
    connect(other, &QScrollBar::rangeChanged, this, &ScrollBar::observePolicy);
}

void ScrollBar::unobserve()
{
    // Null too once the observed bar is destroyed; Qt has then dropped the connections itself.
    if (!m_observed)
        return;
    disconnect(this, nullptr, m_observed, nullptr);
    disconnect(m_observed, nullptr, this, nullptr);
    m_observed = nullptr;
}

void ScrollBar::setPolicy(Qt::ScrollBarPolicy policy)
{
    m_policy = policy;
    if (m_observed)
        observePolicy();
}

void ScrollBar::observePolicy()
{
    switch (m_policy) {
    case Qt::ScrollBarAlwaysOff:
        setVisible(false);
        break;
    case Qt::ScrollBarAlwaysOn:
        setVisible(true);
        break;
    case Qt::ScrollBarAsNeeded: {
        const QScrollBar *bar = m_observed ? m_observed.data() : this;
        setVisible(bar->minimum() < bar->maximum());
        break;
    }
    }
}
