#pragma once

#include <QTableView>

// A table view whose header and row heights are properties, so a brand style
// sheet can set them ("qproperty-rowHeight: 40").
class TableView : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(int horizontalHeaderHeight READ horizontalHeaderHeight WRITE setHorizontalHeaderHeight DESIGNABLE true
                   SCRIPTABLE true STORED true)
    Q_PROPERTY(int rowHeight READ rowHeight WRITE setRowHeight DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit TableView(QWidget *parent = nullptr);

    int horizontalHeaderHeight() const;
    void setHorizontalHeaderHeight(int height);
    int rowHeight() const;
    void setRowHeight(int height);
    using QTableView::rowHeight;
};
