// The QR codes the program draws (the About page's web-site code), read back by
// an independent decoder.

#include "QrCodePicture.h"
#include "QrDecoder.h"

#include <QtTest>

// Draws texts as QR codes and reads the pictures back, so a code counts as right only if the
// decoder returns the same text. The other test covers input for which no picture can be made.
class TestQrCodePicture : public QObject
{
    Q_OBJECT

private slots:
    void decodesToItsText_data();
    void decodesToItsText();
    void nothingToDraw_data();
    void nothingToDraw();
};

void TestQrCodePicture::decodesToItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("side");

    QTest::newRow("site address") << "http://127.0.0.1:8723" << 160;
    QTest::newRow("secure address with a path") << "https://dns.example.net/member/" << 160;
    QTest::newRow("long address") << QStringLiteral("https://www.example.org/")
            + QString(300, QLatin1Char('a'))
                                  << 160;
    QTest::newRow("large square") << "http://[::1]:8080/" << 600;
}

void TestQrCodePicture::decodesToItsText()
{
    QFETCH(QString, text);
    QFETCH(int, side);

    const QImage picture = qrCodePicture(text, side);
    QVERIFY(!picture.isNull());
    // Being square, the picture needs only its width checked below. For example, 45 modules in a
    // side of 160 get 3 pixels each, which makes 135.
    QCOMPARE(picture.width(), picture.height());
    // Whole pixels per module, as many as the square allows.
    QVERIFY2(picture.width() <= side && picture.width() > side / 2,
             qPrintable(QString::number(picture.width())));
    QCOMPARE(decodeQrCode(picture), text);
}

void TestQrCodePicture::nothingToDraw_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    // Lowercase letters need byte mode, which holds at most 2953 bytes in the largest code, so
    // 3000 cannot fit.
    QTest::newRow("more than a QR code holds") << QString(3000, QLatin1Char('x'));
}

void TestQrCodePicture::nothingToDraw()
{
    QFETCH(QString, text);
    // A null image is the only sign of failure.
    QVERIFY(qrCodePicture(text, 160).isNull());
}

QTEST_GUILESS_MAIN(TestQrCodePicture)
#include "tst_qrcodepicture.moc"
