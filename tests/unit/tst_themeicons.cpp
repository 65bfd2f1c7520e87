/*
 * Compares each installed PNG of the application icon with the scalable SVG drawn at the same
 * size. Every size is a data row: the PNG is loaded and checked for size, clear corner and covered
 * middle, then the SVG is rendered into an image of equal size and the two are compared channel by
 * channel. The test passes while the mean difference stays below one step of 255.
 */
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

// The application icon as installed for the icon theme: the PNG sizes drawn by
// zonary_imagegen and the hand-written scalable SVG show the same picture.
class TestThemeIcons : public QObject
{
    Q_OBJECT

private slots:
    void pngMatchesScalableIcon_data();
    void pngMatchesScalableIcon();
};

namespace {

// Returns a null image if the SVG cannot be loaded, which the caller checks before comparing.
QImage renderSvg(const QString &path, int size)
{
    QSvgRenderer renderer(path);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    if (!renderer.isValid())
        return QImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// Mean absolute difference per channel (premultiplied, 0..255) over the image.
double meanDifference(const QImage &a, const QImage &b)
{
    // In premultiplied form a fully transparent pixel has no colour left, so invisible colours do
    // not add to the difference. Both images must be of the same size, as the loops follow the
    // first.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                + qAbs(qAlpha(p) - qAlpha(q));
        }
    }
    // Four channels per pixel: at 16x16 there are 1024 values, so the limit of 1.0 allows a sum
    // just under 1024.
    return sum / (4.0 * x.width() * x.height());
}

} // namespace

void TestThemeIcons::pngMatchesScalableIcon_data()
{
    QTest::addColumn<int>("size");
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(size))) << size;
}

void TestThemeIcons::pngMatchesScalableIcon()
{
    QFETCH(int, size);
    const QString png = QStringLiteral(ZONARY_ICON_THEME_DIR "/%1x%1/apps/zonary.png").arg(size);
    const QImage drawn(png);
    QVERIFY2(!drawn.isNull(), qPrintable(png));
    QCOMPARE(drawn.size(), QSize(size, size));
    QVERIFY(drawn.hasAlphaChannel());
    // The rounded corners are clear and the middle is covered.
    QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
    // Near the top edge on the centre line, for example pixel (8, 2) at size 16.
    QCOMPARE(qAlpha(drawn.pixel(size / 2, size / 8)), 255);

    const QImage scalable = renderSvg(QStringLiteral(ZONARY_SOURCE_DIR "/packaging/zonary.svg"), size);
    QVERIFY(!scalable.isNull());
    const double difference = meanDifference(drawn, scalable);
    QVERIFY2(difference < 1.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

QTEST_MAIN(TestThemeIcons)
#include "tst_themeicons.moc"
