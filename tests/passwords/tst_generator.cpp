/*
 * Checks the password generator alone, without any dialog. Properties that depend on chance are
 * tested over many passwords drawn from the default source, while exact results are tested by
 * passing in a byte source with known or failing output. Together the tests fix the character
 * pools, the even choice from them, the build of memorizable passwords and the behaviour when no
 * random bytes can be had.
 */
#include "passwords/PasswordGenerator.h"

#include "LogCapture.h"
#include "TestMain.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <stdexcept>

class TestGenerator : public QObject
{
    Q_OBJECT

private slots:
    void randomPools_data();
    void randomPools();
    void everyPoolCharacterOccurs();
    void rejectionOfBiasedBytes_data();
    void rejectionOfBiasedBytes();
    void memorizableStructure();
    void failingSourceGivesNothing();
};

void TestGenerator::randomPools_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("digits");
    // The sizes add up from 26 lowercase letters, 26 capitals, 24 special characters and 10
    // digits: all four give 86, and without the capitals it is 60.
    QTest::addColumn<int>("poolSize");
    QTest::addColumn<QString>("allowed");

    QTest::newRow("1, lower only") << 1 << false << false << false << 26 << "[a-z]";
    QTest::newRow("32, upper") << 32 << true << false << false << 52 << "[a-zA-Z]";
    QTest::newRow("32, all") << 32 << true << true << true << 86 << "[a-zA-Z0-9\\\\!@#$%&*()=+{}\\[\\]><.,:;/-]";
    QTest::newRow("12, lower, digits, special") << 12 << false << true << true << 60
                                                << "[a-z0-9\\\\!@#$%&*()=+{}\\[\\]><.,:;/-]";
    QTest::newRow("0 gives nothing") << 0 << true << true << true << 86 << "";
}

void TestGenerator::randomPools()
{
    QFETCH(int, length);
    QFETCH(bool, upper);
    QFETCH(bool, special);
    QFETCH(bool, digits);
    QFETCH(int, poolSize);
    QFETCH(QString, allowed);

    PasswordGenerator generator;
    QCOMPARE(generator.buildCharacterPool(upper, special, digits).size(), poolSize);
    for (int i = 0; i < 50; ++i) {
        const QString password = generator.generateRandomPassword(length, upper, special, digits);
        QCOMPARE(password.size(), length);
        // The row with length 0 has no allowed class, so there is no pattern to build; its size
        // check above is enough.
        if (length > 0)
            QVERIFY2(QRegularExpression(QStringLiteral("\\A%1+\\z").arg(allowed)).match(password).hasMatch(),
                     qPrintable(password));
    }
}

void TestGenerator::everyPoolCharacterOccurs()
{
    PasswordGenerator generator;
    const QString pool = generator.buildCharacterPool(true, true, true);
    // The letters fill indexes 0 to 51, so the special characters begin at 52, here with the
    // backslash.
    QCOMPARE(pool.at(52), QLatin1Char('\\'));
    QSet<QChar> seen;
    // 200 passwords of 32 characters are 6400 picks, about 74 for each of the 86 characters. One
    // that never turns up is therefore unreachable and not just unlucky.
    for (int i = 0; i < 200; ++i)
        for (const QChar c : generator.generateRandomPassword(32, true, true, true))
            seen.insert(c);
    QCOMPARE(seen.size(), pool.size());
}

// Taking every byte modulo 86 would favour the start of the pool: 256 is 2 * 86 + 84, so indexes 0
// to 83 would get three byte values and the last two only two.
void TestGenerator::rejectionOfBiasedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // 86 characters: 172 is the largest multiple of 86 below 256.
    QTest::newRow("255 refused") << QByteArray::fromHex("ff03") << "d";
    QTest::newRow("172 refused") << QByteArray::fromHex("ac00") << "a";
    // 171 % 86 is 85, the last index. The row above has 172 refused, so the two rows fix the limit
    // from both sides.
    QTest::newRow("171 taken, last of the pool") << QByteArray::fromHex("ab") << "0";
    QTest::newRow("86 is index 0") << QByteArray::fromHex("56") << "a";
}

void TestGenerator::rejectionOfBiasedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    int next = 0;
    int drawn = 0;
    PasswordGenerator generator([&](int n) {
        QByteArray out;
        // Counts every byte handed out and starts over at the end of the list, so a generator that
        // draws too much shows up in the count and not as a read past the end.
        for (int i = 0; i < n; ++i, ++drawn)
            out += bytes.at(next++ % bytes.size());
        return out;
    });
    QCOMPARE(generator.generateRandomPassword(1, true, true, true), expected);
    QCOMPARE(drawn, bytes.size());
}

// Sorts each password into one of three layouts by the place of its two digits, then checks its
// two-letter syllables against the excluded list and the allowed letters.
void TestGenerator::memorizableStructure()
{
    PasswordGenerator generator;
    const QStringList excluded = generator.excludedSyllables();
    QCOMPARE(excluded.size(), 55);
    const QRegularExpression patternA(QStringLiteral("\\A[a-z]{4}[0-9]{2}[a-z]{6}\\z"));
    const QRegularExpression patternB(QStringLiteral("\\A[a-z]{5}[0-9]{2}[a-z]{5}\\z"));
    const QRegularExpression patternC(QStringLiteral("\\A[a-z]{6}[0-9]{2}[a-z]{4}\\z"));
    QSet<char> patterns;
    for (int i = 0; i < 600; ++i) {
        const QString p = generator.generateMemorizablePassword();
        QCOMPARE(p.size(), 12);
        // These four syllable positions are common to all layouts. A has a fifth syllable at 6,
        // after its digits at 4 and 5, and C has one at 4, before its digits at 6 and 7.
        QList<int> syllables{0, 2, 8, 10};
        char kind = 0;
        if (patternA.match(p).hasMatch()) {
            kind = 'A';
            syllables << 6;
        } else if (patternB.match(p).hasMatch()) {
            kind = 'B';
            // In B the digits at 5 and 6 split a syllable: its consonant stands at 4 and its vowel
            // at 7. The pair is therefore checked letter by letter and not against the excluded
            // list.
            QVERIFY(QStringLiteral("bcdfghklmnpqrstvwxz").contains(p.at(4)));
            QVERIFY(QStringLiteral("aeijouy").contains(p.at(7)));
        } else if (patternC.match(p).hasMatch()) {
            kind = 'C';
            syllables << 4;
        }
        QVERIFY2(kind, qPrintable(p));
        patterns.insert(kind);
        for (int at : syllables) {
            const QString syllable = p.mid(at, 2);
            QVERIFY2(!excluded.contains(syllable), qPrintable(p));
            QVERIFY2(QStringLiteral("bcdfghklmnpqrstvwxz").contains(syllable.at(0)), qPrintable(p));
            QVERIFY2(QStringLiteral("aeijouy").contains(syllable.at(1)), qPrintable(p));
        }
        // x and z only where pattern B sets an unchecked consonant.
        for (int k = 0; k < p.size(); ++k)
            if (p.at(k) == 'x' || p.at(k) == 'z')
                QVERIFY2(kind == 'B' && k == 4, qPrintable(p));
    }
    // Over the 600 rounds each layout must have come up at least once.
    QCOMPARE(patterns.size(), 3);
}

void TestGenerator::failingSourceGivesNothing()
{
    LogCapture log;
    PasswordGenerator generator([](int) -> QByteArray { throw std::runtime_error("no entropy"); });
    QCOMPARE(generator.generateRandomPassword(12, true, true, true), QString());
    QCOMPARE(generator.generateMemorizablePassword(), QString());
    // Both calls swallow the exception, return an empty string and log one warning each, and the
    // first warning carries the exception's text.
    QCOMPARE(log.texts(QtWarningMsg).size(), 2);
    QVERIFY(log.texts(QtWarningMsg).first().contains("no entropy"));
}

CORVANE_TEST_MAIN(TestGenerator)
#include "tst_generator.moc"
