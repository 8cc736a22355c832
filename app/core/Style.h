#pragma once

#include <QMap>
#include <QObject>
#include <QStringList>

class AppLocations;
class QApplication;

// The application's style sheet, composed from part files whose colours are
// variables, plus the brand's fonts.
class Style : public QObject
{
    Q_OBJECT
public:
    explicit Style(QObject *parent = nullptr);

    virtual QStringList fontNames() const = 0;
    virtual QMap<QString, QString> colorVariables() const = 0;
    virtual QStringList styleSheetParts() const;

    QString compose() const;
    void apply(QApplication *application) const;

    static void installForBrand(QApplication *application, AppLocations *locations);
};
