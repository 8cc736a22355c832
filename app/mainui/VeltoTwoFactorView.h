#pragma once

#include "connection/TwoFactorMethod.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QMovie;
class QValidator;

namespace Ui {
class VeltoTwoFactorView;
}

// The velto brand's second-factor page: the user picks a TAN procedure,
// obtains its challenge, types the TAN and confirms. Passive: it learns
// everything through its slots and acts only through its three signals.
class VeltoTwoFactorView : public QWidget
{
    Q_OBJECT
public:
    explicit VeltoTwoFactorView(QWidget *parent = nullptr);
    ~VeltoTwoFactorView() override;

    // Refused before decoding: a longer base64 text or a larger picture side.
    static const int kMaxPhotoTanTextLength = 1024 * 1024;
    static const int kMaxPhotoTanSide = 4096;

signals:
    void requestTanMethod(TwoFactorMethod method);
    void loginAborted();
    void sendTan(QString text);

private slots:
    void requestTanChallenge();
    void selectTanMethod(int index);
    void submit();
    void cancel();

public slots:
    void reset();
    void prepareTanForm(bool userError);
    void setTwoFactorMethods(QMap<TwoFactorMethod, TwoFactorMethodState> supported2fa);
    void setSmsReference(QString reference);
    void setSmsNumber(QString number);
    void setPhotoTan(QString photoTan);
    void setITan(QString iTan);
    // The request for the method's challenge failed: the spinner stops, the
    // failure shows, and the user may ask again or choose another method.
    void showRequestFailure(TwoFactorMethod method);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    struct MethodInfo
    {
        TwoFactorMethod method;
        int comboIndex;
        QValidator *validator;
        bool requestsAutomatically;
        QWidget *frame;
        QLabel *label;
        QString temporarilyLockedText;
        QString permanentlyLockedText;
        QString unsupportedText;
    };

    void updateForm();
    void focusTanInput();
    void showChallenge(TwoFactorMethod method, const QString &text);
    void showMethodError(TwoFactorMethod method, const QString &text);
    const MethodInfo &methodInfo(TwoFactorMethod method) const;
    const MethodInfo *methodInfoAt(int comboIndex) const;
    const MethodInfo &currentMethodInfo() const;
    bool isProceedAvailable() const;

    Ui::VeltoTwoFactorView *ui;
    QVector<MethodInfo> methods;
    QVector<TwoFactorMethod> pendingMethods;
    QVector<TwoFactorMethod> challengedMethods;
    // Methods whose last request failed; they offer "Request TAN" even when
    // they are otherwise asked for by themselves.
    QVector<TwoFactorMethod> failedMethods;
    QMap<TwoFactorMethod, TwoFactorMethodState> methodStates;
    QString smsNumber;
    QMovie *spinner;
};
