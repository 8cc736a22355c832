#pragma once

#include "core/Style.h"

// The lumbrin brand: its colour table, parts and fonts.
class LumbrinStyle : public Style
{
    Q_OBJECT
public:
    explicit LumbrinStyle(QObject *parent = nullptr);

    QStringList fontNames() const override;
    QMap<QString, QString> colorVariables() const override;
    QStringList styleSheetParts() const override;
};
