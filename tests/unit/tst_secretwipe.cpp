// Releasing secrets: other holders of a shared buffer keep their text. That the
// last holder overwrites it is shown by a real crash dump (tst_secretdump).

#include "SecretWipe.h"

#include <QtTest>

class TestSecretWipe : public QObject
{
    Q_OBJECT

private slots:
    void releasesWithoutTouchingOtherHolders();
};

void TestSecretWipe::releasesWithoutTouchingOtherHolders()
{
    QString text = QString::fromUtf8("pässwörd");
    QString kept = text; // another holder of the same buffer
    wipeSecret(text);
    QVERIFY(text.isNull());
    QCOMPARE(kept, QString::fromUtf8("pässwörd"));

    QByteArray bytes("s3cret");
    const QByteArray keptBytes = bytes;
    wipeSecret(bytes);
    QVERIFY(bytes.isNull());
    QCOMPARE(keptBytes, QByteArray("s3cret"));

    // Buffers the text does not own are left as they are.
    char raw[] = "raw secret";
    QByteArray borrowed = QByteArray::fromRawData(raw, int(sizeof raw - 1));
    wipeSecret(borrowed);
    QCOMPARE(QByteArray(raw), QByteArray("raw secret"));
    QString literal = QStringLiteral("literal");
    wipeSecret(literal);
    QVERIFY(literal.isNull());
}

QTEST_GUILESS_MAIN(TestSecretWipe)
#include "tst_secretwipe.moc"
