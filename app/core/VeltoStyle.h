#pragma once

#include "core/Style.h"

// The velto brand: its colour table, parts and fonts.
class VeltoStyle : public Style
{
    Q_OBJECT
public:
    explicit VeltoStyle(QObject *parent = nullptr);

    QStringList fontNames() const override;
    QMap<QString, QString> colorVariables() const override;
    QStringList styleSheetParts() const override;
};
