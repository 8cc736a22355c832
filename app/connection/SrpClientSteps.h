#pragma once

#include "connection/BigNum.h"
#include "connection/SrpCalculator.h"

#include <QByteArray>
#include <QString>

// The client side of one SRP-6a login attempt: the private and public values,
// the proof, the session key and the encrypted values of the last step.
class SrpClientSteps
{
public:
    SrpClientSteps(const QString &userName, const QString &password);

    // Throws std::runtime_error when no private value could be drawn.
    QString calculatePubA();
    void setSalt(const QString &text);
    void setB(const QString &text);
    void setM2(const QString &text);
    QString saltHex() const;

    // Throws std::runtime_error, also for a server value B that is 0 mod N
    // or a scrambler u of 0: either would let the server skip the password.
    void calculateK(QByteArray &keyBytes);
    QString calculateM1();
    bool checkM2() const;

    QByteArray userKey(int iterations) const;
    QByteArray encryptDeviceName(const QString &name) const;
    QByteArray encryptTan(const QString &tan) const;
    QString tanProof(const QString &hexText) const;

    const QString &identityName() const { return identity; }

private:
    QByteArray ivFromA(int start) const;
    QByteArray encryptWithSessionKey(const QByteArray &plain, int ivStart) const;

    QString identity;
    QString password;
    SrpCalculator calculator;
    BigNum a;
    BigNum A;
    BigNum s;
    BigNum B;
    BigNum M2;
    BigNum M1;
    BigNum K;
    bool privateValueDrawn = false;
};
