#pragma once

#include <QWidget>

// A widget that keeps its parent's size and stays above the parent's other
// children, also those added later and after a change of parent.
class OverlayWidget : public QWidget
{
public:
    explicit OverlayWidget(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
};
