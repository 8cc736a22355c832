#pragma once

#include "core/Style.h"

// The orbelin brand: its colour table, parts and fonts.
class OrbelinStyle : public Style
{
    Q_OBJECT
public:
    explicit OrbelinStyle(QObject *parent = nullptr);

    QStringList fontNames() const override;
    QMap<QString, QString> colorVariables() const override;
    QStringList styleSheetParts() const override;
};
