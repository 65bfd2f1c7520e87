/*
 * Draws icons, logos, the login background and the spinner frames with QPainter. Each drawing
 * function asks canvas for an image, paints on it in units and returns it. The number of pixels
 * per unit is a shared variable that canvas reads: stills sets it, draws the whole set through
 * drawStills and puts it back to 1. The other public drawing functions use whatever value is set,
 * so they must not run while stills is at work.
 */
#include "Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

const QColor brandBlue(0x00, 0x8c, 0xee);
const QColor lightBlue(0x33, 0xaa, 0xff);
const QColor darkBlue(0x00, 0x5f, 0xb0);
const QColor idleGrey(0x7a, 0x86, 0x99);

// Pixels per unit of the pictures being drawn: 1, or 2 for their @2x copies. A
// picture is drawn in units; its canvas has that many pixels per unit.
int pixelsPerUnit = 1;

QImage canvas(int width, int height)
{
    // The pixel size grows with the scale while the device pixel ratio keeps the painter in units:
    // canvas(20, 20) at scale 2 has 40 x 40 pixels but is still drawn from 0 to 20.
    QImage image(width * pixelsPerUnit, height * pixelsPerUnit, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelsPerUnit);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    return image;
}

// A painter with smooth edges switched on from the start. Declare it after its image: locals are
// destroyed in reverse order, so painting then ends before the image goes away.
struct Painter : QPainter
{
    explicit Painter(QImage *image)
        : QPainter(image)
    {
        setRenderHint(QPainter::Antialiasing);
        setRenderHint(QPainter::TextAntialiasing);
    }
};

QPen roundPen(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The brand mark: a "Z" whose middle stroke ends in a dot, like a zone's apex.
void drawMark(QPainter &p, const QRectF &box, const QColor &colour)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath z;
    z.moveTo(box.left() + 0.18 * w, box.top() + 0.22 * h);
    z.lineTo(box.left() + 0.80 * w, box.top() + 0.22 * h);
    z.lineTo(box.left() + 0.22 * w, box.top() + 0.78 * h);
    z.lineTo(box.left() + 0.82 * w, box.top() + 0.78 * h);
    // The stroke follows the box width, 3.51 units for a box of 27; the floor of 1.5 takes over
    // below about 11.5 units and keeps small marks visible.
    p.setPen(roundPen(colour, qMax(1.5, w * 0.13)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(z);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(box.left() + 0.82 * w, box.top() + 0.78 * h), w * 0.09, w * 0.09);
}

QImage wordmark(int width, int height, const QColor &colour, const QString &caption)
{
    QImage image = canvas(width, height);
    Painter p(&image);
    // The mark takes a square as high as the picture; the caption starts a quarter of the height
    // after it, at 33.75 units for a height of 27.
    drawMark(p, QRectF(0, 0, height, height), colour);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // A pixel size, unlike a point size, does not depend on the screen's resolution setting. It
    // counts in units here, so the text doubles along with a @2x canvas.
    font.setPixelSize(qRound(height * 0.72));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(height + height * 0.25, 0, width - height, height), Qt::AlignLeft | Qt::AlignVCenter,
               caption);
    return image;
}

QImage crossIcon(int size, const QColor &colour, qreal pen)
{
    QImage image = canvas(size, size);
    Painter p(&image);
    const qreal inset = size * 0.22;
    p.setPen(roundPen(colour, pen));
    p.drawLine(QPointF(inset, inset), QPointF(size - inset, size - inset));
    p.drawLine(QPointF(size - inset, inset), QPointF(inset, size - inset));
    return image;
}

QImage minimiseIcon(int size, const QColor &colour)
{
    QImage image = canvas(size, size);
    Painter p(&image);
    p.setPen(roundPen(colour, 2));
    p.drawLine(QPointF(size * 0.22, size * 0.55), QPointF(size * 0.78, size * 0.55));
    return image;
}

QImage personIcon(int width, int height, const QColor &colour)
{
    QImage image = canvas(width, height);
    Painter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal headRadius = width * 0.24;
    p.drawEllipse(QPointF(width / 2.0, height * 0.32), headRadius, headRadius);
    QPainterPath body;
    body.moveTo(width * 0.08, height * 0.9);
    // The curve only approaches its control points: its top lies at 0.6375 of the height, not
    // 0.55. In a 28-unit picture that is 17.85, just below the head's lower edge at 15.68.
    body.cubicTo(width * 0.1, height * 0.55, width * 0.9, height * 0.55, width * 0.92, height * 0.9);
    body.closeSubpath();
    p.drawPath(body);
    return image;
}

QImage padlock(int width, int height, const QColor &colour, bool open)
{
    QImage image = canvas(width, height);
    Painter p(&image);
    const QRectF body(width * 0.12, height * 0.45, width * 0.76, height * 0.48);
    p.setPen(roundPen(colour, qMax(1.2, width * 0.12)));
    p.setBrush(Qt::NoBrush);
    const qreal shackleWidth = body.width() * 0.62;
    QRectF shackle(width / 2.0 - shackleWidth / 2, height * 0.1, shackleWidth, height * 0.6);
    // Moved right and up, the open shackle keeps only its left leg on the body; its right end, at
    // 0.92 of the width, hangs beyond the body's edge at 0.88.
    if (open)
        shackle.translate(width * 0.18, -height * 0.06);
    // Angles are in sixteenths of a degree, so this is the upper half of the ellipse, ending at
    // the rectangle's vertical centre; the straight legs go on from there.
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), body.top()));
    if (!open)
        p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), body.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Drawn after the shackle, so that it covers the round lower ends of the legs.
    p.drawRoundedRect(body, width * 0.1, width * 0.1);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(width / 2.0, body.center().y()), width * 0.08, width * 0.08);
    return image;
}

QImage pauseIcon(int size, const QColor &colour)
{
    QImage image = canvas(size, size);
    Painter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The half-unit inset keeps the smoothed rim inside the canvas.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(size * 0.33, size * 0.28, size * 0.12, size * 0.44));
    p.drawRect(QRectF(size * 0.55, size * 0.28, size * 0.12, size * 0.44));
    return image;
}

QImage playIcon(int size, const QColor &colour)
{
    QImage image = canvas(size, size);
    Painter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    p.setBrush(Qt::white);
    // The three x values average 0.5, so the triangle's centre of gravity lies in the middle of
    // the disc.
    const QPointF triangle[]
        = { { size * 0.38, size * 0.27 }, { size * 0.38, size * 0.73 }, { size * 0.74, size * 0.5 } };
    p.drawPolygon(triangle, 3);
    return image;
}

QImage binIcon(int size, const QColor &colour)
{
    QImage image = canvas(size, size);
    Painter p(&image);
    p.setPen(roundPen(colour, qMax(1.2, size * 0.09)));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(size * 0.12, size * 0.24), QPointF(size * 0.88, size * 0.24));
    p.drawLine(QPointF(size * 0.38, size * 0.12), QPointF(size * 0.62, size * 0.12));
    // Left open at the top and, with no brush set, drawn as an outline only; the lid line sits
    // just above the gap.
    QPainterPath can;
    can.moveTo(size * 0.22, size * 0.3);
    can.lineTo(size * 0.28, size * 0.9);
    can.lineTo(size * 0.72, size * 0.9);
    can.lineTo(size * 0.78, size * 0.3);
    p.drawPath(can);
    p.drawLine(QPointF(size * 0.43, size * 0.42), QPointF(size * 0.43, size * 0.78));
    p.drawLine(QPointF(size * 0.57, size * 0.42), QPointF(size * 0.57, size * 0.78));
    return image;
}

// A magnifying glass with a tick in it: "check that it is live".
QImage lookupIcon(int size, const QColor &colour)
{
    QImage image = canvas(size, size);
    Painter p(&image);
    p.setPen(roundPen(colour, qMax(1.2, size * 0.1)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(size * 0.08, size * 0.08, size * 0.62, size * 0.62));
    // The lens is centred at 0.39 with radius 0.31, so its rim crosses the diagonal at about 0.61;
    // the handle starts just outside, within reach of the pen's round end.
    p.drawLine(QPointF(size * 0.64, size * 0.64), QPointF(size * 0.9, size * 0.9));
    QPainterPath tick;
    tick.moveTo(size * 0.24, size * 0.4);
    tick.lineTo(size * 0.36, size * 0.52);
    tick.lineTo(size * 0.56, size * 0.28);
    p.drawPath(tick);
    return image;
}

QImage checkBoxIndicator(int size, bool checked)
{
    QImage image = canvas(size, size);
    Painter p(&image);
    // With its 1-unit border centred on 0.5, the empty box fills whole pixels at scale 1 instead
    // of smearing over two.
    const QRectF box(0.5, 0.5, size - 1, size - 1);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(brandBlue);
        p.drawRoundedRect(box, 2.5, 2.5);
        p.setPen(roundPen(Qt::white, 1.8));
        const QPointF tick[]
            = { { size * 0.24, size * 0.52 }, { size * 0.43, size * 0.7 }, { size * 0.77, size * 0.3 } };
        p.drawPolyline(tick, 3);
    } else {
        p.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 2.5, 2.5);
    }
    return image;
}

QImage toggleSwitch(int width, int height, bool on)
{
    QImage image = canvas(width, height);
    Painter p(&image);
    const QRectF track(2, height * 0.15, width - 4, height * 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? brandBlue : QColor(0xcc, 0xd2, 0xdb));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps 2 units from the track's edge. For 60 x 30 the track runs from 2 to 58 and is
    // 21 high, the knob radius is 8.5, and its centre is at 47.5 when on and 12.5 when off.
    const qreal knobRadius = track.height() / 2 - 2;
    const qreal knobX = on ? track.right() - knobRadius - 2 : track.left() + knobRadius + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(knobX, track.center().y()), knobRadius, knobRadius);
    return image;
}

QImage chevronRight(int width, int height, const QColor &colour)
{
    QImage image = canvas(width, height);
    Painter p(&image);
    p.setPen(roundPen(colour, 1.5));
    const QPointF chevron[]
        = { { width * 0.3, height * 0.2 }, { width * 0.7, height * 0.5 }, { width * 0.3, height * 0.8 } };
    p.drawPolyline(chevron, 3);
    return image;
}

// Navigation icons, 20 x 20, one shape per page in an idle and a selected colour.
QImage globeIcon(const QColor &colour)
{
    QImage image = canvas(20, 20);
    Painter p(&image);
    p.setPen(roundPen(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 16, 16));
    p.drawEllipse(QRectF(6.5, 2, 7, 16));
    p.drawLine(QPointF(2.5, 10), QPointF(17.5, 10));
    return image;
}

QImage stackIcon(const QColor &colour)
{
    QImage image = canvas(20, 20);
    Painter p(&image);
    p.setPen(roundPen(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    // Row tops are at 3, 8.2 and 13.4; the last row ends at 17, so the margin is 3 at both ends.
    for (int row = 0; row < 3; ++row)
        p.drawRoundedRect(QRectF(3, 3 + row * 5.2, 14, 3.6), 1, 1);
    return image;
}

// A magnifier: the search page's navigation button.
QImage magnifierIcon(const QColor &colour)
{
    QImage image = canvas(20, 20);
    Painter p(&image);
    p.setPen(roundPen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.drawLine(QPointF(12.2, 12.2), QPointF(17.2, 17.2));
    return image;
}

QImage envelopeIcon(const QColor &colour)
{
    QImage image = canvas(20, 20);
    Painter p(&image);
    p.setPen(roundPen(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 4, 16, 12), 1.5, 1.5);
    const QPointF flap[] = { { 2.5, 5 }, { 10, 11 }, { 17.5, 5 } };
    p.drawPolyline(flap, 3);
    return image;
}

QImage gearIcon(const QColor &colour)
{
    QImage image = canvas(20, 20);
    Painter p(&image);
    p.setPen(roundPen(colour, 2.4));
    // Eight strokes 45 degrees apart, from radius 5.5 to 8. Their round ends reach 9.2, still
    // inside the 10 available, and the ring drawn next covers radius 4.2 to 5.8, tying the teeth
    // together.
    for (int tooth = 0; tooth < 8; ++tooth) {
        const qreal angle = tooth * M_PI / 4;
        p.drawLine(QPointF(10 + 5.5 * qCos(angle), 10 + 5.5 * qSin(angle)),
                   QPointF(10 + 8 * qCos(angle), 10 + 8 * qSin(angle)));
    }
    p.setPen(roundPen(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10, 10), 5, 5);
    p.drawEllipse(QPointF(10, 10), 2, 2);
    return image;
}

QImage infoIcon(const QColor &colour)
{
    QImage image = canvas(20, 20);
    Painter p(&image);
    p.setPen(roundPen(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 16, 16));
    p.drawLine(QPointF(10, 9), QPointF(10, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(10, 6), 1.2, 1.2);
    return image;
}

QImage loginBackground()
{
    QImage image = canvas(900, 600);
    Painter p(&image);
    // Later shapes cover earlier ones, so the order is background, band, network, shadow, card,
    // text.
    p.fillRect(QRect(0, 0, 900, 600), QColor(0xf3, 0xf6, 0xfa));

    QLinearGradient band(0, 0, 900, 260);
    band.setColorAt(0, darkBlue);
    band.setColorAt(1, brandBlue);
    p.fillRect(QRect(0, 0, 900, 260), band);

    // A faint network of name servers across the band.
    const QPointF nodes[] = { { 60, 200 },  { 150, 120 }, { 240, 210 }, { 330, 70 }, { 620, 80 },
                              { 700, 190 }, { 790, 110 }, { 860, 220 }, { 110, 40 }, { 560, 200 } };
    const int links[][2] = { { 0, 1 }, { 1, 2 }, { 1, 3 }, { 1, 8 }, { 4, 5 },
                             { 5, 6 }, { 6, 7 }, { 4, 6 }, { 5, 9 }, { 2, 0 } };
    p.setPen(QPen(QColor(255, 255, 255, 50), 1.2));
    for (const auto &link : links)
        p.drawLine(nodes[link[0]], nodes[link[1]]);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    for (const QPointF &node : nodes)
        p.drawEllipse(node, 4, 4);

    // Soft shadow and card behind the sign-in tabs.
    const QRectF card(275, 150, 350, 340);
    // Eight faint rounded rectangles, largest first, each grown by i and moved down by 3. Where
    // all eight overlap the opacity adds up to about 17 %, at the outer rim it is about 2 %. This
    // relies on the pen still being off from the dots above.
    for (int i = 8; i > 0; --i) {
        p.setBrush(QColor(0, 40, 90, 6));
        p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), 6 + i, 6 + i);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 6, 6);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(0x99, 0xa3, 0xb1));
    p.drawText(QRectF(0, 560, 900, 24), Qt::AlignCenter, QStringLiteral("Zonary DNS"));
    return image;
}

QImage userPicture()
{
    QImage image = canvas(48, 48);
    Painter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd6, 0xe4, 0xf5));
    p.drawEllipse(QRectF(0.5, 0.5, 47, 47));
    // Drawn through canvas at the current scale as well, so the figure stays sharp when placed
    // here in units: 28 wide, from 10 to 38, centred in 48.
    const QImage person = personIcon(28, 28, brandBlue);
    p.drawImage(QPointF(10, 9), person);
    return image;
}

// A decorative two-dimensional code: three finder squares and a fixed
// pseudo-random module pattern (it encodes nothing).
QImage codePicture()
{
    const int modules = 25;
    const int scale = 6;
    const int margin = (160 - modules * scale) / 2;
    QImage image = canvas(160, 160);
    image.fill(Qt::white);
    // A plain QPainter, without smoothing: the modules cover whole units and need hard edges.
    QPainter p(&image);
    auto module
        = [&](int x, int y) { p.fillRect(margin + x * scale, margin + y * scale, scale, scale, Qt::black); };
    auto inFinder = [&](int x, int y) {
        // One module more than the 7 of a finder square, which leaves a light strip between it and
        // the pattern.
        return (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
    };
    // The fixed start value gives the same pattern on each run and at each scale. It must not be
    // 0, because the shifts and exclusive ors below would then yield 0 for ever.
    quint32 state = 0x2545f491u;
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The generator advances inside the finder areas too, so the pattern elsewhere does
            // not depend on the size of those areas.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            if (!inFinder(x, y) && (state & 1))
                module(x, y);
        }
    }
    const QPoint corners[] = { { 0, 0 }, { modules - 7, 0 }, { 0, modules - 7 } };
    for (const QPoint &corner : corners) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                // A frame one module wide, a light gap of one module and a solid 3 x 3 centre.
                const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                const bool centre = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                if (ring || centre)
                    module(corner.x() + x, corner.y() + y);
            }
        }
    }
    return image;
}

} // namespace

namespace Pictures {

QImage applicationIcon(int size)
{
    QImage image = canvas(size, size);
    Painter p(&image);
    // The coordinates below are for a 48-unit icon; at size 256 they are enlarged by 5.33, and the
    // gradient and the pen width grow with them.
    p.scale(size / 48.0, size / 48.0);
    QLinearGradient fill(0, 0, 48, 48);
    fill.setColorAt(0, lightBlue);
    fill.setColorAt(1, darkBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 10, 10);
    drawMark(p, QRectF(8, 8, 32, 32), Qt::white);
    return image;
}

// Twelve shades in the order in which a dot fades, then white. spinnerFrames uses a dot's age as
// the index, so the first twelve places and their order must stay.
QVector<QRgb> spinnerPalette()
{
    // Shades from the brand blue to a pale blue, plus white for smooth edges.
    QVector<QRgb> palette;
    for (int i = 0; i < 12; ++i) {
        // Dividing by 11, not 12, makes the last shade exactly 0xcf, 0xe6, 0xfb.
        const qreal t = i / 11.0;
        palette.append(qRgb(qRound(0x00 + t * (0xcf - 0x00)), qRound(0x8c + t * (0xe6 - 0x8c)),
                            qRound(0xee + t * (0xfb - 0xee))));
    }
    palette.append(qRgb(255, 255, 255));
    return palette;
}

QList<QImage> spinnerFrames()
{
    const int size = 64;
    const int dots = 12;
    QList<QImage> frames;
    // One frame per dot, each moving the lead on by one place, or 30 degrees; frame 0 follows
    // frame 11 in the same way, so the loop has no jump.
    for (int frame = 0; frame < dots; ++frame) {
        QImage image = canvas(size, size);
        Painter p(&image);
        p.setPen(Qt::NoPen);
        for (int dot = 0; dot < dots; ++dot) {
            // Adding dots keeps the left operand positive, since % keeps its sign: in frame 3, dot
            // 3 has age 0, dot 2 age 1 and dot 4 age 11.
            const int age = (frame - dot + dots) % dots; // 0 = the leading dot
            // Dot 0 is at the top, and as y grows downwards, larger angles go clockwise.
            const qreal angle = 2 * M_PI * dot / dots - M_PI / 2;
            const qreal t = age / qreal(dots - 1);
            p.setBrush(QColor::fromRgb(spinnerPalette().at(qMin(11, age))));
            // From 5.5 for the leading dot to 3 for the oldest; 23 + 5.5 stays within the 32 units
            // from centre to edge.
            const qreal radius = 5.5 - 2.5 * t;
            p.drawEllipse(QPointF(size / 2 + 23 * qCos(angle), size / 2 + 23 * qSin(angle)), radius, radius);
        }
        frames.append(image);
    }
    return frames;
}

namespace {

QList<Picture> drawStills()
{
    // The paths do not depend on the scale, so the caller has to keep the results for different
    // scales apart.
    const QString q = QStringLiteral("image3/a2/qietu/");
    return {
        { q + "denglu.png", loginBackground() },
        { q + "denglu logo.png", wordmark(146, 27, Qt::white, QStringLiteral("Zonary")) },
        { q + "logo_03.png", wordmark(143, 27, Qt::white, QStringLiteral("Zonary")) },
        { q + "logo2_03.png", wordmark(200, 40, brandBlue, QStringLiteral("Zonary")) },
        { q + "guanbi.png", crossIcon(20, Qt::white, 2) },
        { q + "guanbi2.png", crossIcon(20, QColor(0xff, 0xd2, 0xd2), 2.4) },
        { q + "zuixiaohua.png", minimiseIcon(20, Qt::white) },
        { q + "zuixiaohua2.png", minimiseIcon(20, QColor(0xd2, 0xec, 0xff)) },
        { q + "guanbib.png", crossIcon(12, QColor(0x88, 0x88, 0x88), 1.6) },
        { q + "dengl01.png", personIcon(14, 22, QColor(0xa0, 0xa8, 0xb4)) },
        { q + "denglu02.png", padlock(14, 22, QColor(0xa0, 0xa8, 0xb4), false) },
        { q + "900600_10.png", checkBoxIndicator(16, false) },
        { q + "900600_06.png", checkBoxIndicator(16, true) },
        { q + "900600_03_06.png", chevronRight(10, 12, QColor(0x99, 0x99, 0x99)) },
        { q + "900600_18.png", toggleSwitch(60, 30, false) },
        { q + "900600_212.png", toggleSwitch(60, 30, true) },
        { q + "suoding.png", padlock(16, 16, QColor(0xf0, 0x8c, 0x00), false) },
        { q + "jiesuo.png", padlock(16, 16, idleGrey, true) },
        { q + "zanting.png", pauseIcon(16, QColor(0xf0, 0x8c, 0x00)) },
        { q + "qiyong.png", playIcon(16, QColor(0x2e, 0xb8, 0x5c)) },
        { q + "shanchu.png", binIcon(16, QColor(0xe0, 0x4b, 0x4b)) },
        { q + "jiancha.png", lookupIcon(16, brandBlue) },
        { q + "userr.png", userPicture() },
        { q + "yuming.png", globeIcon(idleGrey) },
        { q + "yuming2_07.png", globeIcon(brandBlue) },
        { q + "piliang.png", stackIcon(idleGrey) },
        { q + "piliang2.png", stackIcon(brandBlue) },
        { q + "sousuo.png", magnifierIcon(idleGrey) },
        { q + "sousuo2.png", magnifierIcon(brandBlue) },
        { q + "xiaoxi1.png", envelopeIcon(idleGrey) },
        { q + "xiaoxi.png", envelopeIcon(brandBlue) },
        { q + "shezhi.png", gearIcon(idleGrey) },
        { q + "guanyu.png", infoIcon(idleGrey) },
        { q + "erweima.png", codePicture() },
    };
}

} // namespace

// Draws the full set at scale pixels per unit, which must be at least 1: with 0 the canvases would
// be null images that nothing can be painted on.
QList<Picture> stills(int scale)
{
    pixelsPerUnit = scale;
    const QList<Picture> pictures = drawStills();
    // applicationIcon and spinnerFrames read the same variable and would otherwise come out
    // enlarged after a @2x set.
    pixelsPerUnit = 1;
    return pictures;
}

} // namespace Pictures
