/*
 * Paints the program's images with QPainter on QImage canvases: stage and settings backgrounds,
 * start and pause button faces, a speaker icon, a placeholder portrait, a small emblem and a
 * portrait for each sample person. Each public function builds a canvas, turns on smooth
 * rendering, and draws layers in a fixed order so that later layers cover earlier ones. Scattered
 * confetti comes from Dice with fixed seeds, so its layout repeats on every run. Text is turned
 * into paths in the CJK family, which requireCjkFont can confirm is really the font Qt resolved.
 * Portraits stack background, hair, body, badge, face, hat and name banner through shared head
 * constants.
 */
#include "Painting.h"

#include <QFont>
#include <QFontInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace gen {

namespace {

// Wedges of light fanning out from a centre: `rays` wedges evenly around the full circle, each
// a quarter as wide as the step between them.
void paintRays(QPainter& p, QPointF centre, double radius, int rays, const QColor& color)
{
    // Each wedge spans a quarter of the angular step. With 18 rays the step is 20°, so wedges are
    // 5° wide with 15° gaps. rays must be non-zero.
    const double step = 360.0 / rays;
    // save and restore keep the translation from leaking into the layers painted after the rays.
    p.save();
    p.translate(centre);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < rays; ++i) {
        QPainterPath wedge;
        wedge.moveTo(0, 0);
        // Starting at the centre, arcTo draws a line out to the arc, then the arc itself, and
        // closeSubpath returns to the centre, which makes a pie slice of the circle.
        wedge.arcTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), i * step, step / 4);
        wedge.closeSubpath();
        p.fillPath(wedge, color);
    }
    p.restore();
}

// The family every text path asks for; requireCjkFont compares the resolved family against it.
const QString cjkFamily = QStringLiteral("Noto Sans CJK SC");

QFont cjkFont(int pixelSize, QFont::Weight weight = QFont::Bold)
{
    // Only pixel size and weight are set on top of the family; the weight defaults to Bold.
    QFont font(cjkFamily);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QImage canvas(int w, int h, bool transparent)
{
    // Transparent canvases use premultiplied ARGB and opaque ones RGB32. The fill is needed
    // because a QImage constructed this way holds uninitialised pixels.
    QImage image(w, h, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : Qt::black);
    return image;
}

void smooth(QPainter& p)
{
    // Render hints belong to one painter, so every function calls smooth right after making its
    // QPainter.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Deterministic uniform numbers from a fixed seed; the mapping is ours so every library gives the same.
class Dice {
public:
    // std::mt19937 gives the same sequence for a seed everywhere, while the standard distributions
    // may differ between libraries, so uniform and pick map the raw output themselves.
    explicit Dice(unsigned seed) : engine_(seed) {}
    // Divides the 32-bit draw by 2^32, so results fall in [lo, hi): the largest output,
    // 4294967295, maps just below hi.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (double(engine_()) / 4294967296.0); }
    // Returns 0 to n - 1 by remainder. n must be positive, because zero would divide by zero.
    int pick(int n) { return int(engine_() % unsigned(n)); }

private:
    std::mt19937 engine_;
};

// The colour is taken by value, so the caller's colour keeps its alpha.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// A four-pointed sparkle.
QPainterPath sparkle(QPointF c, double r)
{
    QPainterPath path;
    // Four quadratic curves run tip to tip. Their control points sit 0.3 * w = 0.084 * r
    // diagonally off centre, which pinches the sides into thin points. With r = 10 the controls
    // are 0.84 px from the centre.
    const double w = r * 0.28;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + w * 0.3, c.y() - w * 0.3, c.x() + r, c.y());
    path.quadTo(c.x() + w * 0.3, c.y() + w * 0.3, c.x(), c.y() + r);
    path.quadTo(c.x() - w * 0.3, c.y() + w * 0.3, c.x() - r, c.y());
    path.quadTo(c.x() - w * 0.3, c.y() - w * 0.3, c.x(), c.y() - r);
    return path;
}

QPainterPath star(QPointF c, double outer, double inner, double rotationDeg = -90)
{
    QPainterPath path;
    // Ten vertices 36° apart, alternating outer and inner radius. The default -90° points the
    // first tip straight up, since y grows downward.
    for (int i = 0; i < 10; ++i) {
        const double a = (rotationDeg + i * 36.0) * std::numbers::pi / 180.0;
        const double r = i % 2 ? inner : outer;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Text as a path centred on a point, so it can take gradients and outlines.
QPainterPath centredText(const QString& text, const QFont& font, QPointF centre)
{
    QPainterPath path;
    // addText puts the baseline at y = 0. Centring the ink bounding box then aligns the visible
    // glyphs rather than font metrics, so a "?" and a name both sit visually centred.
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    path.translate(centre - box.center());
    return path;
}

// ----- stage background -----

void paintLantern(QPainter& p, double x, double stringTop, double top, double w, double h)
{
    // The string runs from stringTop down to the lantern's top.
    const QColor gold(236, 186, 84);
    p.setPen(QPen(withAlpha(gold, 200), 1.6));
    p.drawLine(QPointF(x, stringTop), QPointF(x, top));

    // Halo
    QRadialGradient halo(QPointF(x, top + h * 0.5), w * 1.3);
    // A warm halo of radius 1.3 * w around the body centre, fading to transparent.
    halo.setColorAt(0, QColor(255, 120, 40, 70));
    halo.setColorAt(1, QColor(255, 120, 40, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(x, top + h * 0.5), w * 1.3, w * 1.3);

    // Caps are 9% of the height, and the body is inset 0.6 cap heights so the caps overlap it. For
    // h = 74 the cap is about 6.66 px and the body starts 4 px down and is about 66 px tall.
    const double capH = h * 0.09;
    const QRectF body(x - w / 2, top + capH * 0.6, w, h - capH * 1.2);
    // The highlight sits up and left of the body centre for a rounded look.
    QRadialGradient shade(body.center() - QPointF(w * 0.15, h * 0.12), w * 0.75);
    shade.setColorAt(0, QColor(255, 110, 70));
    shade.setColorAt(0.55, QColor(214, 22, 30));
    shade.setColorAt(1, QColor(120, 0, 12));
    p.setBrush(shade);
    p.drawEllipse(body);

    // Ribs of the lantern's frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 0, 10, 150), 1.2));
    // Two narrower ellipses at 33% and 66% of the width, plus the centre line, draw the ribs.
    for (double f : {0.33, 0.66})
        p.drawEllipse(QRectF(x - w * f / 2, body.top(), w * f, body.height()));
    p.drawLine(QPointF(x, body.top()), QPointF(x, body.bottom()));

    // A horizontal gradient, bright in the middle, shared by both caps and the knot.
    QLinearGradient goldGrad(x - w / 4, 0, x + w / 4, 0);
    goldGrad.setColorAt(0, QColor(176, 120, 30));
    goldGrad.setColorAt(0.5, QColor(255, 222, 130));
    goldGrad.setColorAt(1, QColor(176, 120, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(goldGrad);
    p.drawRoundedRect(QRectF(x - w * 0.24, top, w * 0.48, capH), 2, 2);
    p.drawRoundedRect(QRectF(x - w * 0.24, top + h - capH, w * 0.48, capH), 2, 2);

    // Tassel
    for (int i = -3; i <= 3; ++i) {
        p.setPen(QPen(i % 2 ? QColor(230, 40, 40, 220) : withAlpha(gold, 220), 1.3));
        p.drawLine(QPointF(x + i * 1.6, top + h), QPointF(x + i * 2.4, top + h + h * 0.42));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(goldGrad);
    p.drawEllipse(QPointF(x, top + h + 2), w * 0.07, w * 0.07);
}

// An auspicious cloud: overlapping rounds with a gold edge and a curl.
void paintCloud(QPainter& p, QPointF at, double scale, bool mirrored)
{
    p.save();
    p.translate(at);
    // A negative x scale mirrors the cloud. save and restore confine both the scale and the
    // translation.
    p.scale(mirrored ? -scale : scale, scale);
    QPainterPath cloud;
    // Winding fill makes the overlaps solid, and simplified merges the four ellipses into one
    // outline, so the gold edge traces only the outside of the union.
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QPointF(0, 0), 40, 26);
    cloud.addEllipse(QPointF(38, -12), 30, 24);
    cloud.addEllipse(QPointF(70, 4), 26, 20);
    cloud.addEllipse(QPointF(-34, 8), 24, 18);
    cloud = cloud.simplified();
    p.setPen(QPen(QColor(240, 190, 90, 120), 2.0));
    p.setBrush(QColor(110, 0, 14, 110));
    p.drawPath(cloud);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(240, 190, 90, 95), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Two open curves, drawn without a brush, sketch the curls inside the cloud.
    QPainterPath curl;
    curl.moveTo(-12, 8);
    curl.cubicTo(-12, -10, 14, -10, 14, 4);
    curl.cubicTo(14, 14, 0, 16, -2, 6);
    p.drawPath(curl);
    QPainterPath curl2;
    curl2.moveTo(30, -4);
    curl2.cubicTo(30, -22, 56, -22, 54, -6);
    p.drawPath(curl2);
    p.restore();
}

// A lattice of small four-petal flowers, the texture of a festive brocade, from row y = top.
void paintBrocade(QPainter& p, QSize size, int top, int pitch, const QRectF& petal, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Rows run while their y stays above the bottom. Columns run to width + pitch, so odd rows
    // shifted by pitch / 2 (integer division: 18 for a pitch of 36) still reach the right edge.
    for (int row = 0; row * pitch + top < size.height(); ++row) {
        for (int col = 0; col * pitch < size.width() + pitch; ++col) {
            const QPointF c(col * pitch + (row % 2 ? pitch / 2 : 0), row * pitch + top);
            for (int k = 0; k < 4; ++k) {
                p.save();
                p.translate(c);
                // Four petals at 45°, 135°, 225° and 315°. The petal rectangle starts a little off
                // the origin, so the petals radiate from a small open centre.
                p.rotate(45 + k * 90);
                p.drawEllipse(petal);
                p.restore();
            }
        }
    }
}

// The darker band under the skinned title bar, with its gold edge.
void paintTitleBand(QPainter& p, int width, int bar)
{
    // A vertical gradient exactly bar pixels tall under the title bar.
    QLinearGradient band(0, 0, 0, bar);
    band.setColorAt(0, QColor(38, 0, 6, 245));
    band.setColorAt(1, QColor(58, 2, 10, 235));
    p.fillRect(QRectF(0, 0, width, bar), band);
    p.setPen(QPen(QColor(236, 186, 84, 220), 1.0));
    // The 0.5 offset centres the 1 px line on a pixel row so antialiasing keeps it sharp.
    p.drawLine(QPointF(0, bar + 0.5), QPointF(width, bar + 0.5));
}

// Darkens the edges from `clearTo` of the radius outwards.
void paintVignette(QPainter& p, const QRect& area, double radius, double clearTo, int alpha)
{
    // Clear up to clearTo of the radius, then ramping to a dark red of the given alpha. Past the
    // radius the gradient's default pad spread keeps the last colour. On the stage the corners are
    // about 551 px from the centre against a radius of 620, so they reach about 0.89 of the ramp.
    QRadialGradient vignette(QRectF(area).center(), radius);
    vignette.setColorAt(clearTo, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(20, 0, 0, alpha));
    p.fillRect(area, vignette);
}

// A thin double gold frame, the inner line `gap` pixels inside the outer one.
void paintDoubleFrame(QPainter& p, const QRectF& outer, double gap)
{
    p.setBrush(Qt::NoBrush);
    // The outer line is thicker and brighter than the inner one, and both are drawn unfilled.
    p.setPen(QPen(QColor(236, 186, 84, 120), 1.5));
    p.drawRect(outer);
    p.setPen(QPen(QColor(236, 186, 84, 60), 1.0));
    p.drawRect(outer.adjusted(gap, gap, -gap, -gap));
}

} // namespace

void requireCjkFont()
{
    // QFontInfo reports the family Qt actually matched. Qt quietly substitutes when a family is
    // missing, so comparing names catches the fallback.
    const QFontInfo info(cjkFont(20));
    if (info.family() != cjkFamily)
        throw std::runtime_error("font \"Noto Sans CJK SC\" not found (install fonts-noto-cjk); got \"" +
                                 info.family().toStdString() + "\"");
}

QImage stageBackground()
{
    // bar is the height of the title band. The brocade, confetti, lanterns and frame are placed
    // relative to it.
    constexpr int W = 960, H = 540, bar = 32;
    QImage image = canvas(W, H, false);
    QPainter p(&image);
    smooth(p);

    // The layer order matters. The vignette comes after the lanterns so they darken at the edges
    // too, and the title band comes after the vignette so it keeps its own colour.
    QLinearGradient base(0, 0, 0, H);
    base.setColorAt(0, QColor(74, 2, 10));
    base.setColorAt(0.45, QColor(160, 14, 26));
    base.setColorAt(1, QColor(92, 3, 12));
    p.fillRect(image.rect(), base);

    // The glow centre sits at y 290, a little below the image middle of 270.
    QRadialGradient glow(QPointF(W / 2.0, 290), 520);
    glow.setColorAt(0, QColor(255, 150, 60, 110));
    glow.setColorAt(0.5, QColor(255, 80, 40, 40));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(image.rect(), glow);

    // Faint rays from behind the photo frame.
    paintRays(p, QPointF(W / 2.0, 280), 900, 18, QColor(255, 214, 130, 13));

    // The brocade starts at y 52, below the band. paintBrocade leaves the pen at NoPen, which the
    // confetti below relies on.
    paintBrocade(p, image.size(), 52, 36, QRectF(2, -2.2, 7, 4.4), QColor(255, 205, 120, 16));

    // Two large clouds sit in the bottom corners. The smaller pair is centred at y 548, past the
    // 540 px bottom, so only their tops show.
    paintCloud(p, QPointF(70, 520), 1.3, false);
    paintCloud(p, QPointF(890, 522), 1.3, true);
    paintCloud(p, QPointF(250, 548), 0.8, true);
    paintCloud(p, QPointF(710, 548), 0.8, false);

    // Confetti, thinner towards the middle where the names and photos appear.
    Dice dice(20240201u);
    const QColor confetti[] = {QColor(255, 211, 77), QColor(255, 154, 60), QColor(255, 111, 145),
                               QColor(255, 241, 193), QColor(255, 236, 120)};
    // Each piece draws from dice in a fixed order: x, y, colour, alpha, shape, angle, size. Adding
    // or reordering a draw changes every piece after it.
    for (int i = 0; i < 170; ++i) {
        const QPointF c(dice.uniform(0, W), dice.uniform(bar + 6, H));
        // Distance from the glow centre, with the vertical offset weighted by 1.6. Fade runs from
        // 0.25 at the centre to 1 at 420 px and beyond, so a central piece's alpha of 70 to 170
        // drops to 17 to 42.
        const double dist = std::hypot(c.x() - W / 2.0, (c.y() - 290) * 1.6);
        const double fade = 0.25 + 0.75 * std::min(1.0, dist / 420.0);
        QColor colour = confetti[dice.pick(5)];
        colour.setAlpha(int(dice.uniform(70, 170) * fade));
        const int shape = dice.pick(3);
        const double angle = dice.uniform(0, 180);
        const double size = dice.uniform(0.7, 1.4);
        p.save();
        p.translate(c);
        p.rotate(angle);
        p.setBrush(colour);
        // Shape 0 is a strip, 1 a dot, 2 a sparkle. None gets an outline, because the pen is still
        // NoPen.
        if (shape == 0)
            p.drawRect(QRectF(-2 * size, -4.5 * size, 4 * size, 9 * size));
        else if (shape == 1)
            p.drawEllipse(QPointF(0, 0), 2.4 * size, 2.4 * size);
        else
            p.drawPath(sparkle(QPointF(0, 0), 5.5 * size));
        p.restore();
    }

    // Lanterns hang from the bottom of the title band in mirrored pairs: 898 is W - 62 and 832 is
    // W - 128.
    paintLantern(p, 62, bar, 70, 58, 74);
    paintLantern(p, 128, bar, 46, 40, 52);
    paintLantern(p, 898, bar, 70, 58, 74);
    paintLantern(p, 832, bar, 46, 40, 52);

    paintVignette(p, image.rect(), 620, 0.55, 130);

    paintTitleBand(p, W, bar);
    p.setPen(QPen(QColor(236, 186, 84, 90), 1.0));
    p.drawLine(QPointF(0, bar + 3.5), QPointF(W, bar + 3.5));

    // Half-pixel coordinates keep the frame lines sharp. The margin is 7.5 px on the left, right
    // and bottom, and the top sits 9.5 px below the band.
    paintDoubleFrame(p, QRectF(7.5, bar + 9.5, W - 15, H - bar - 17), 4);
    return image;
}

QImage settingsBackground()
{
    constexpr int W = 460, H = 460, bar = 32;
    QImage image = canvas(W, H, false);
    QPainter p(&image);
    smooth(p);

    QLinearGradient base(0, 0, 0, H);
    base.setColorAt(0, QColor(74, 2, 10));
    base.setColorAt(0.4, QColor(150, 12, 24));
    base.setColorAt(1, QColor(86, 3, 12));
    p.fillRect(image.rect(), base);

    QRadialGradient glow(QPointF(W / 2.0, 150), 330);
    glow.setColorAt(0, QColor(255, 150, 60, 80));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(image.rect(), glow);
    paintRays(p, QPointF(W / 2.0, 150), 700, 14, QColor(255, 214, 130, 10));

    // The stage's brocade, smaller and fainter: text boxes sit on it.
    paintBrocade(p, image.size(), 48, 30, QRectF(1.6, -1.8, 5.6, 3.6), QColor(255, 205, 120, 12));

    // Smaller mirrored clouds in the two bottom corners.
    paintCloud(p, QPointF(36, 452), 0.8, false);
    paintCloud(p, QPointF(424, 452), 0.8, true);

    // Confetti along the edges only, away from the text.
    Dice dice(20240202u);
    const QColor confetti[] = {QColor(255, 211, 77), QColor(255, 154, 60), QColor(255, 111, 145),
                               QColor(255, 241, 193)};
    for (int i = 0; i < 70; ++i) {
        // About half the pieces fall in the side strips (x 14 to 24 or 436 to 446, down the full
        // height). The rest fall in a thin strip between y bar + 12 and bar + 20, across the
        // width.
        const bool side = dice.pick(2) == 0;
        const double x =
            side ? (dice.pick(2) ? dice.uniform(14, 24) : dice.uniform(436, 446)) : dice.uniform(14, 446);
        const double y = side ? dice.uniform(bar + 14, H - 14) : dice.uniform(bar + 12, bar + 20);
        QColor colour = confetti[dice.pick(4)];
        colour.setAlpha(int(dice.uniform(60, 140)));
        p.save();
        p.translate(x, y);
        p.rotate(dice.uniform(0, 180));
        p.setBrush(colour);
        // A coin flip picks a strip or a sparkle. The pen is still NoPen from the brocade.
        if (dice.pick(2) == 0)
            p.drawRect(QRectF(-1.5, -3.5, 3, 7));
        else
            p.drawPath(sparkle(QPointF(0, 0), 4.0));
        p.restore();
    }

    // A smaller vignette than the stage's, clear out to 60% of a 340 px radius.
    paintVignette(p, image.rect(), 340, 0.6, 120);

    paintTitleBand(p, W, bar);

    // A margin of 5.5 px on all sides below the band, with a 3 px gap to the inner line.
    paintDoubleFrame(p, QRectF(5.5, bar + 5.5, W - 11, H - bar - 11), 3);
    return image;
}

namespace {

// Colours for each layer of a round button: the disc gradient, the rim, the caption fill and its
// outline, plus the caption text.
struct ButtonLook {
    QColor discLight, discMid, discDark;
    QColor ringLight, ringDark;
    QColor textLight, textDark, textEdge;
    QString caption;
};

// The two looks swap roles: start has a red disc with a gold rim, pause a gold disc with a red
// rim.
const ButtonLook startLook{QColor(255, 110, 90),  QColor(214, 20, 34),  QColor(120, 0, 16),
                           QColor(255, 240, 170), QColor(170, 110, 20), QColor(255, 250, 210),
                           QColor(255, 196, 40),  QColor(110, 0, 10),   QStringLiteral(u"开始")};
const ButtonLook pauseLook{QColor(255, 240, 150), QColor(240, 180, 30),  QColor(170, 100, 0),
                           QColor(255, 120, 100), QColor(130, 0, 14),    QColor(230, 30, 40),
                           QColor(150, 0, 16),    QColor(255, 246, 210), QStringLiteral(u"停止")};

QImage toDisabled(const QImage& face)
{
    // Converting to non-premultiplied ARGB32 gives qGray straight colour values. Grey becomes gray
    // / 2 + 90, squeezed into 90 to 217, and alpha drops to 3/5, so 255 becomes 153.
    QImage out = face.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            const int grey = std::min(255, qGray(px) / 2 + 90);
            line[x] = qRgba(grey, grey, grey, qAlpha(px) * 3 / 5);
        }
    }
    return out;
}

QImage paintButton(const ButtonLook& look, Face face)
{
    // The disabled face is the normal face put through toDisabled; the recursion goes only one
    // level deep.
    if (face == Face::Disabled)
        return toDisabled(paintButton(look, Face::Normal));

    // A 200 px transparent square. The drawing fits within a radius of 97 around the centre.
    constexpr double S = 200;
    QImage image = canvas(int(S), int(S), true);
    QPainter p(&image);
    smooth(p);
    const bool hover = face == Face::Hover;
    const bool pressed = face == Face::Pressed;
    // tint lightens by 12% when hovered and darkens by 18% when pressed. It is applied to rim,
    // bevel, disc and star colours, but not to the caption.
    const auto tint = [&](QColor c) { return hover ? c.lighter(112) : pressed ? c.darker(118) : c; };
    // Pressing drops the whole button 2.5 px.
    const QPointF c(S / 2, S / 2 + (pressed ? 2.5 : 0));

    // Soft shadow below, or a gold glow around while hovered.
    p.setPen(Qt::NoPen);
    // Ten translucent discs with radii 88 to 97 stack their alpha toward the middle, which softens
    // the edge. The shadow sits 5 px below the centre (2 px when pressed), while the hover glow
    // stays on the unshifted centre.
    for (int i = 0; i < 10; ++i) {
        if (hover)
            p.setBrush(QColor(255, 214, 90, 9));
        else
            p.setBrush(QColor(0, 0, 0, pressed ? 7 : 10));
        const double r = 88 + i;
        p.drawEllipse(hover ? QPointF(S / 2, S / 2) : c + QPointF(0, pressed ? 2 : 5), r, r);
    }

    // Rim layers shrink from 88 to 79 to 75, and each covers the last, leaving a 9 px ring and a 4
    // px bevel. The bevel's gradient runs opposite to the ring's light corner, so it looks inset.
    QLinearGradient ring(c + QPointF(-70, -70), c + QPointF(70, 70));
    ring.setColorAt(0, tint(look.ringLight));
    ring.setColorAt(0.5, tint(look.ringLight.darker(125)));
    ring.setColorAt(1, tint(look.ringDark));
    p.setBrush(ring);
    p.drawEllipse(c, 88, 88);

    QLinearGradient bevel(c + QPointF(0, -80), c + QPointF(0, 80));
    bevel.setColorAt(0, tint(look.ringDark));
    bevel.setColorAt(1, tint(look.ringLight));
    p.setBrush(bevel);
    p.drawEllipse(c, 79, 79);

    // The disc highlight sits up and left of the centre, with a radius of 110.
    QRadialGradient disc(c + QPointF(-22, -30), 110);
    disc.setColorAt(0, tint(look.discLight));
    disc.setColorAt(0.5, tint(look.discMid));
    disc.setColorAt(1, tint(look.discDark));
    p.setBrush(disc);
    p.drawEllipse(c, 75, 75);

    // A ring of small stars inside the rim.
    p.setBrush(withAlpha(tint(look.ringLight), 150));
    // Twelve small stars every 30° on a 66 px circle, between the disc edge at 75 and the caption.
    for (int i = 0; i < 12; ++i) {
        const double a = i * 30.0 * std::numbers::pi / 180.0;
        p.drawPath(star(c + QPointF(66 * std::cos(a), 66 * std::sin(a)), 3.6, 1.5));
    }

    // The caption is set 58 px in Black weight, centred 1 px below the button centre.
    const QPainterPath text = centredText(look.caption, cjkFont(58, QFont::Black), c + QPointF(0, 1));
    // The drop shadow is drawn while the pen is still NoPen, 1.5 px right and 3 px down. Only the
    // main caption gets the 2.5 px outline.
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawPath(text.translated(1.5, 3));
    QLinearGradient fill(c + QPointF(0, -30), c + QPointF(0, 30));
    fill.setColorAt(0, look.textLight);
    fill.setColorAt(1, look.textDark);
    p.setPen(QPen(look.textEdge, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(text);

    // A gloss over the upper disc, fading out 2 px above the centre. It is skipped when pressed,
    // and the pen is reset first because the caption's outline pen is still set.
    if (!pressed) {
        QPainterPath gloss;
        gloss.addEllipse(QRectF(c.x() - 58, c.y() - 72, 116, 70));
        QLinearGradient shine(0, c.y() - 72, 0, c.y() - 2);
        shine.setColorAt(0, QColor(255, 255, 255, hover ? 120 : 95));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shine);
        p.drawPath(gloss);
    }
    return image;
}

} // namespace

// Each button face is paintButton with its look.
QImage startFace(Face face) { return paintButton(startLook, face); }
QImage pauseFace(Face face) { return paintButton(pauseLook, face); }

QImage speakerIcon(bool soundOn)
{
    QImage image = canvas(64, 64, true);
    QPainter p(&image);
    smooth(p);
    const QColor light(255, 243, 214);
    const QColor edge(60, 0, 6, 220);

    // The speaker body: a box from x 8 to 19 and a cone widening to x 33.
    QPainterPath speaker;
    speaker.moveTo(8, 24);
    speaker.lineTo(19, 24);
    speaker.lineTo(33, 11);
    speaker.lineTo(33, 53);
    speaker.lineTo(19, 40);
    speaker.lineTo(8, 40);
    speaker.closeSubpath();

    // The body is drawn twice: first with a 5 px dark pen and dark fill as a halo, then with the
    // gradient and a thin light edge on top.
    p.setPen(QPen(edge, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(edge);
    p.drawPath(speaker);
    QLinearGradient body(0, 11, 0, 53);
    body.setColorAt(0, QColor(255, 252, 236));
    body.setColorAt(1, QColor(255, 214, 120));
    p.setPen(QPen(light, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(body);
    p.drawPath(speaker);

    if (soundOn) {
        // Pass 0 draws all three dark arcs before pass 1 draws the light ones, so no dark stroke
        // covers a light one. The arcs are centred on (33, 32) and span -50° to +50°; drawArc
        // takes sixteenths of a degree.
        for (int pass = 0; pass < 2; ++pass) {
            for (double r : {9.0, 17.0, 25.0}) {
                p.setPen(QPen(pass == 0 ? edge : light, pass == 0 ? 7.0 : 3.5, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                p.drawArc(QRectF(33 - r, 32 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
            }
        }
    } else {
        // Muted shows two crossed lines: dark and 8 px wide underneath, red and 4 px on top.
        const QLineF a(41, 22, 57, 42), b(57, 22, 41, 42);
        p.setPen(QPen(edge, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a);
        p.drawLine(b);
        p.setPen(QPen(QColor(255, 80, 70), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a);
        p.drawLine(b);
    }
    return image;
}

QImage placeholderPortrait()
{
    constexpr int W = 140, H = 180;
    QImage image = canvas(W, H, false);
    QPainter p(&image);
    smooth(p);

    QLinearGradient bg(0, 0, 0, H);
    bg.setColorAt(0, QColor(255, 214, 110));
    bg.setColorAt(0.55, QColor(246, 120, 60));
    bg.setColorAt(1, QColor(196, 24, 40));
    p.fillRect(image.rect(), bg);

    // Rays fan out from the head centre.
    paintRays(p, QPointF(W / 2.0, 70), 200, 12, QColor(255, 255, 230, 30));

    const QColor figure(255, 246, 228, 235);
    const QColor shadow(120, 10, 20, 70);
    QPainterPath person;
    // The head and body are merged with winding fill. The body curves start at H + 2, below the
    // image, so no bottom edge shows. The same shape is drawn first as a shadow offset by (2, 3).
    person.setFillRule(Qt::WindingFill);
    person.addEllipse(QPointF(W / 2.0, 70), 27, 30);
    QPainterPath body;
    body.moveTo(16, H + 2);
    body.cubicTo(16, 128, 44, 112, W / 2.0, 112);
    body.cubicTo(96, 112, 124, 128, 124, H + 2);
    body.closeSubpath();
    person.addPath(body);
    person = person.simplified();
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawPath(person.translated(2, 3));
    QLinearGradient shade(0, 40, 0, H);
    shade.setColorAt(0, figure);
    shade.setColorAt(1, QColor(255, 226, 200, 235));
    p.setBrush(shade);
    p.drawPath(person);

    p.setBrush(QColor(255, 250, 220, 220));
    // Five sparkles at fixed spots around the figure, matched by index to sizes.
    const QPointF sparkles[] = {{20, 24}, {118, 36}, {112, 98}, {26, 96}, {100, 14}};
    const double sizes[] = {7, 6, 4.5, 5, 3.5};
    for (int i = 0; i < 5; ++i)
        p.drawPath(sparkle(sparkles[i], sizes[i]));

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 224, 140), 2.0));
    // The border is inset 3 px with a 2 px pen.
    p.drawRect(QRectF(3, 3, W - 6, H - 6));
    return image;
}

QImage emblem()
{
    // A gift box with a gold ribbon and a spark, drawn at its real size so the edges stay crisp.
    QImage image = canvas(32, 32, true);
    QPainter p(&image);
    smooth(p);
    const QColor edge(70, 0, 8);
    const QColor gold(255, 206, 60);

    // Rectangles sit on half-pixel coordinates, so the 1.2 px edges centre on pixel rows. The lid
    // is 25 px wide and overhangs the 21 px box.
    p.setPen(QPen(edge, 1.2));
    QLinearGradient box(0, 13, 0, 30);
    box.setColorAt(0, QColor(240, 40, 44));
    box.setColorAt(1, QColor(160, 0, 20));
    p.setBrush(box);
    p.drawRect(QRectF(5.5, 15.5, 21, 14));
    p.setBrush(QColor(250, 70, 64));
    p.drawRect(QRectF(3.5, 11.5, 25, 5));

    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    // A vertical ribbon drawn without a pen over both the lid and the box.
    p.drawRect(QRectF(14, 12, 4, 17.5));

    p.setPen(QPen(gold, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Two loops, each starting and ending at (16, 11), form the bow.
    QPainterPath bow;
    bow.moveTo(16, 11);
    bow.cubicTo(9, 2, 5, 9, 16, 11);
    bow.moveTo(16, 11);
    bow.cubicTo(23, 2, 27, 9, 16, 11);
    p.drawPath(bow);

    p.setPen(QPen(QColor(255, 250, 210), 0.6));
    p.setBrush(QColor(255, 236, 130));
    // A spark in the top-right corner with a thin light outline.
    p.drawPath(sparkle(QPointF(27, 5), 4.2));
    return image;
}

const std::vector<SamplePerson>& samplePeople()
{
    using P = SamplePerson;
    // These colours are rebuilt on every call but only used by the first one, which fills the
    // static list.
    const QColor fair(255, 222, 196), warm(240, 196, 160), tan(214, 160, 120), rosy(255, 212, 190);
    const QColor black(40, 30, 30), brown(100, 60, 30), chestnut(150, 80, 40), grey(150, 145, 145);
    // A function-local static, built once on the first call, so the returned reference stays
    // valid. portrait matches the entry named "Unknow" literally to paint the mystery figure, so
    // that name must stay as it is.
    static const std::vector<SamplePerson> people = {
        {QStringLiteral(u"石小川"), 28, P::Short, P::Chef, P::NoBadge, false, warm, black,
         QColor(240, 214, 170)},
        {QStringLiteral(u"阿松"), 100, P::Short, P::Straw, P::Leaf, false, tan, black, QColor(70, 150, 70)},
        {QStringLiteral(u"阿柏"), 160, P::Spiky, P::NoHat, P::Leaf, true, warm, brown, QColor(110, 130, 50)},
        {QStringLiteral(u"程大勇"), 205, P::Short, P::Cap, P::NoBadge, false, tan, black,
         QColor(40, 90, 170)},
        {QStringLiteral(u"朵朵"), 330, P::Bun, P::NoHat, P::Note, false, rosy, black, QColor(150, 70, 170)},
        {QStringLiteral(u"乐乐"), 12, P::Short, P::Chef, P::NoBadge, false, fair, chestnut,
         QColor(250, 250, 246)},
        {QStringLiteral(u"豆豆"), 48, P::Curly, P::Beret, P::Brush, false, fair, brown, QColor(60, 150, 200)},
        {QStringLiteral(u"青禾"), 185, P::Long, P::NoHat, P::Cross, false, fair, black,
         QColor(246, 250, 252)},
        {QStringLiteral(u"糖糖"), 305, P::Bob, P::NoHat, P::Star, true, rosy, chestnut,
         QColor(240, 120, 160)},
        {QStringLiteral(u"圆圆"), 268, P::Long, P::NoHat, P::Note, false, fair, brown, QColor(200, 50, 90)},
        {QStringLiteral(u"石榴籽"), 352, P::Side, P::NoHat, P::Star, true, warm, black, QColor(200, 30, 50)},
        {QStringLiteral(u"笑笑"), 232, P::Bob, P::GradCap, P::NoBadge, false, rosy, black,
         QColor(60, 60, 120)},
        {QStringLiteral(u"邮差"), 128, P::Short, P::Cap, P::NoBadge, false, tan, brown, QColor(30, 120, 70)},
        {QStringLiteral(u"何先生"), 215, P::Side, P::NoHat, P::Tie, true, warm, grey, QColor(50, 56, 80)},
        {QStringLiteral(u"Unknow"), 262, P::Short, P::NoHat, P::NoBadge, false, warm, black,
         QColor(80, 80, 100)},
    };
    return people;
}

namespace {

// The portrait is 360 x 440 with the head ellipse centred at (180, 196). Every part's position is
// an offset from these constants.
constexpr double PW = 360, PH = 440;
constexpr double headX = 180, headY = 196, headRx = 70, headRy = 80;

// Only Long, Bob and Bun draw back hair; other styles draw nothing here. It is painted before the
// body and face so they cover it.
void paintBackHair(QPainter& p, const SamplePerson& s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(s.hairColour);
    if (s.hair == SamplePerson::Long)
        p.drawRoundedRect(QRectF(headX - 92, headY - 78, 184, 230), 80, 70);
    else if (s.hair == SamplePerson::Bob)
        p.drawRoundedRect(QRectF(headX - 88, headY - 82, 176, 158), 70, 60);
    else if (s.hair == SamplePerson::Bun)
        p.drawEllipse(QPointF(headX, headY - 96), 34, 30);
}

void paintFrontHair(QPainter& p, const SamplePerson& s)
{
    // Front hair is a skull ellipse (8 px wider, shifted up 14) clipped to a region from the top
    // of the image down to a hairline that depends on the style.
    QPainterPath cap;
    cap.addEllipse(QPointF(headX, headY - 14), headRx + 8, headRy - 2);
    QPainterPath above;
    above.moveTo(0, 0);
    above.lineTo(PW, 0);
    switch (s.hair) {
    case SamplePerson::Side:
        // Side sweeps the hairline from high on the right down to the left.
        above.lineTo(PW, headY - 40);
        above.cubicTo(headX + 40, headY - 40, headX - 20, headY - 80, headX - 60, headY - 30);
        above.lineTo(0, headY - 10);
        break;
    case SamplePerson::Bob:
    case SamplePerson::Long:
        // Bob and Long come down to ear level at the sides and cut an arch over the face, so the
        // hair frames it.
        above.lineTo(PW, headY + 10);
        above.lineTo(headX + 62, headY + 10);
        above.cubicTo(headX + 60, headY - 50, headX - 60, headY - 50, headX - 62, headY + 10);
        above.lineTo(0, headY + 10);
        break;
    default:
        above.lineTo(PW, headY - 30);
        above.cubicTo(headX + 40, headY - 62, headX - 40, headY - 62, headX - 74, headY - 22);
        above.lineTo(0, headY - 30);
        break;
    }
    above.closeSubpath();
    // The clip keeps the hair inside the skull outline; spikes or curls added after it can reach
    // past the outline.
    QPainterPath hair = cap.intersected(above);
    hair.setFillRule(Qt::WindingFill);
    // Seven spikes that get lower toward the sides: the centre tip is at y 84 and the outermost at
    // 114.
    if (s.hair == SamplePerson::Spiky) {
        for (int i = -3; i <= 3; ++i) {
            QPainterPath spike;
            const double x = headX + i * 20;
            spike.moveTo(x - 14, headY - 70 + std::abs(i) * 6);
            spike.lineTo(x + 2, headY - 112 + std::abs(i) * 10);
            spike.lineTo(x + 14, headY - 70 + std::abs(i) * 6);
            spike.closeSubpath();
            hair.addPath(spike);
        }
    }
    if (s.hair == SamplePerson::Curly) {
        // Eleven 20 px circles from 200° to 340°, 14° apart, around (headX, headY - 16). With y
        // pointing down, these angles run across the top of the head.
        for (int i = 0; i < 11; ++i) {
            const double a = (200 + i * 14) * std::numbers::pi / 180.0;
            hair.addEllipse(QPointF(headX + 74 * std::cos(a), headY - 16 + 76 * std::sin(a)), 20, 20);
        }
    }
    // Winding fill keeps the added shapes solid where they overlap the clip, and simplified merges
    // them into one outline.
    hair = hair.simplified();
    p.setPen(Qt::NoPen);
    p.setBrush(s.hairColour);
    p.drawPath(hair);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(s.hairColour.lighter(160), 3, Qt::SolidLine, Qt::RoundCap));
    // A lighter arc on the upper left gives the hair a sheen.
    p.drawArc(QRectF(headX - 50, headY - 88, 60, 40), 100 * 16, 50 * 16);
}

void paintFace(QPainter& p, const SamplePerson& s, int index)
{
    // Ears, head with soft shading
    p.setPen(Qt::NoPen);
    // The ears are drawn before the head so the head covers their inner halves.
    p.setBrush(s.skin.darker(106));
    p.drawEllipse(QPointF(headX - headRx + 2, headY + 8), 13, 19);
    p.drawEllipse(QPointF(headX + headRx - 2, headY + 8), 13, 19);
    QRadialGradient skin(QPointF(headX - 20, headY - 30), 130);
    skin.setColorAt(0, s.skin.lighter(108));
    skin.setColorAt(1, s.skin.darker(112));
    p.setBrush(skin);
    p.drawEllipse(QPointF(headX, headY), headRx, headRy);

    const QColor ink(50, 30, 30);
    // Eyebrows
    p.setPen(QPen(s.hairColour.darker(120), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Arcs take start and span in sixteenths of a degree counter-clockwise from three o'clock, so
    // 30° to 150° is an upper curve for the brows.
    p.drawArc(QRectF(headX - 46, headY - 24, 30, 16), 30 * 16, 120 * 16);
    p.drawArc(QRectF(headX + 16, headY - 24, 30, 16), 30 * 16, 120 * 16);
    // Eyes: a happy squint for some, round eyes with a highlight for others
    if (index % 3 == 1) {
        p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(headX - 42, headY - 2, 22, 16), 20 * 16, 140 * 16);
        p.drawArc(QRectF(headX + 20, headY - 2, 22, 16), 20 * 16, 140 * 16);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(headX - 30, headY + 6), 7.5, 9.5);
        p.drawEllipse(QPointF(headX + 30, headY + 6), 7.5, 9.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(headX - 27.5, headY + 3), 2.6, 2.6);
        p.drawEllipse(QPointF(headX + 32.5, headY + 3), 2.6, 2.6);
    }
    // Nose
    p.setPen(QPen(s.skin.darker(135), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(headX - 7, headY + 16, 14, 14), 200 * 16, 140 * 16);
    // Cheeks
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 120, 130, 80));
    p.drawEllipse(QPointF(headX - 44, headY + 34), 14, 9);
    p.drawEllipse(QPointF(headX + 44, headY + 34), 14, 9);
    // Smile: open for even rows, a curve for odd
    if (index % 2 == 0) {
        // An open mouth: a closed curve filled dark, with a tongue ellipse and a white strip of
        // teeth along the top edge.
        QPainterPath mouth;
        mouth.moveTo(headX - 24, headY + 40);
        mouth.cubicTo(headX - 20, headY + 70, headX + 20, headY + 70, headX + 24, headY + 40);
        mouth.closeSubpath();
        p.setBrush(QColor(170, 40, 50));
        p.drawPath(mouth);
        p.setBrush(QColor(255, 140, 150));
        p.drawEllipse(QPointF(headX, headY + 54), 10, 5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(headX - 18, headY + 40, 36, 5));
    } else {
        p.setPen(QPen(QColor(170, 40, 50), 5, Qt::SolidLine, Qt::RoundCap));
        // The closed smile is a lower arc from 200° spanning 140°.
        p.drawArc(QRectF(headX - 24, headY + 22, 48, 32), 200 * 16, 140 * 16);
    }
    if (s.glasses) {
        p.setPen(QPen(QColor(40, 40, 50), 4));
        // The lenses are white at alpha 40, so the eyes show through.
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(QRectF(headX - 52, headY - 12, 42, 34), 12, 12);
        p.drawRoundedRect(QRectF(headX + 10, headY - 12, 42, 34), 12, 12);
        p.drawLine(QPointF(headX - 10, headY), QPointF(headX + 10, headY));
    }
}

void paintBody(QPainter& p, const SamplePerson& s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(s.skin.darker(112));
    // The neck runs from under the chin to below the shoulder curve at y 300, where the torso
    // covers it.
    p.drawRect(QRectF(headX - 24, headY + 60, 48, 56));

    QPainterPath body;
    // The torso rises from the bottom edge to a shoulder line at y 300 in the centre.
    body.moveTo(40, PH);
    body.cubicTo(40, 340, 100, 300, headX, 300);
    body.cubicTo(260, 300, 320, 340, 320, PH);
    body.closeSubpath();
    QLinearGradient cloth(0, 300, 0, PH);
    cloth.setColorAt(0, s.shirt.lighter(112));
    cloth.setColorAt(1, s.shirt.darker(120));
    p.setBrush(cloth);
    p.drawPath(body);

    // Collar: a V of skin with a light edge
    QPainterPath collar;
    // A skin-coloured V from y 302 to 342, then a slightly wider polyline as its edge.
    collar.moveTo(headX - 30, 302);
    collar.lineTo(headX, 342);
    collar.lineTo(headX + 30, 302);
    collar.closeSubpath();
    p.setBrush(s.skin.darker(112));
    p.drawPath(collar);
    p.setPen(QPen(s.shirt.darker(140), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(headX - 34, 300), QPointF(headX, 346), QPointF(headX + 34, 300)}));
}

void paintBadge(QPainter& p, const SamplePerson& s)
{
    // Badges sit on the right of the chest at (250, 356); Tie ignores this point and draws at the
    // centre.
    const QPointF at(250, 356);
    p.setPen(Qt::NoPen);
    switch (s.badge) {
    case SamplePerson::NoBadge:
        break;
    case SamplePerson::Leaf: {
        p.save();
        p.translate(at);
        p.rotate(-35);
        p.setBrush(QColor(120, 200, 90));
        p.drawEllipse(QPointF(0, 0), 16, 8);
        p.setPen(QPen(QColor(40, 110, 40), 2));
        p.drawLine(QPointF(-16, 0), QPointF(14, 0));
        p.restore();
        break;
    }
    case SamplePerson::Star:
        p.setBrush(QColor(255, 214, 60));
        p.setPen(QPen(QColor(190, 120, 0), 2));
        p.drawPath(star(at, 16, 7));
        break;
    case SamplePerson::Note: {
        p.setBrush(QColor(255, 230, 120));
        p.drawEllipse(QPointF(at.x() - 6, at.y() + 10), 8, 6);
        p.drawEllipse(QPointF(at.x() + 14, at.y() + 6), 8, 6);
        p.setPen(QPen(QColor(255, 230, 120), 4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolyline(QPolygonF({QPointF(at.x() + 1, at.y() + 10), QPointF(at.x() + 1, at.y() - 16),
                                  QPointF(at.x() + 21, at.y() - 20), QPointF(at.x() + 21, at.y() + 6)}));
        break;
    }
    case SamplePerson::Cross:
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(210, 210, 220), 2));
        p.drawEllipse(at, 17, 17);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 30, 40));
        p.drawRect(QRectF(at.x() - 4, at.y() - 11, 8, 22));
        p.drawRect(QRectF(at.x() - 11, at.y() - 4, 22, 8));
        break;
    case SamplePerson::Tie: {
        // Lapels of a suit and a red tie
        p.setBrush(s.shirt.darker(135));
        // Two lapel triangles in a darker shirt colour, then a white shirt V and a red tie with
        // its knot.
        QPainterPath lapels;
        lapels.moveTo(headX - 34, 300);
        lapels.lineTo(headX - 10, 380);
        lapels.lineTo(headX - 60, 330);
        lapels.closeSubpath();
        lapels.moveTo(headX + 34, 300);
        lapels.lineTo(headX + 10, 380);
        lapels.lineTo(headX + 60, 330);
        lapels.closeSubpath();
        p.drawPath(lapels);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(headX - 28, 302), QPointF(headX, 344), QPointF(headX + 28, 302)}));
        p.setBrush(QColor(200, 30, 40));
        p.drawPolygon(QPolygonF({QPointF(headX - 8, 318), QPointF(headX + 8, 318), QPointF(headX + 12, 384),
                                 QPointF(headX, 396), QPointF(headX - 12, 384)}));
        p.drawEllipse(QPointF(headX, 314), 9, 7);
        break;
    }
    case SamplePerson::Brush:
        p.save();
        p.translate(at);
        p.rotate(40);
        p.setBrush(QColor(200, 140, 60));
        p.drawRect(QRectF(-3, -22, 6, 30));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(-4, 6, 8, 6));
        p.setBrush(QColor(240, 60, 60));
        p.drawEllipse(QRectF(-4, 10, 8, 14));
        p.restore();
        break;
    }
}

void paintHat(QPainter& p, const SamplePerson& s)
{
    p.setPen(Qt::NoPen);
    // top is the crown of the head, y 116, and every hat is placed from it.
    const double top = headY - headRy;
    switch (s.hat) {
    case SamplePerson::NoHat:
        break;
    case SamplePerson::Chef: {
        // Three puffs and a band merged into one outlined shape, with three pleat lines on the
        // band.
        QPainterPath puff;
        puff.setFillRule(Qt::WindingFill);
        puff.addEllipse(QPointF(headX - 40, top - 20), 34, 30);
        puff.addEllipse(QPointF(headX + 40, top - 20), 34, 30);
        puff.addEllipse(QPointF(headX, top - 42), 42, 36);
        puff.addRect(QRectF(headX - 60, top - 20, 120, 44));
        puff = puff.simplified();
        p.setPen(QPen(QColor(200, 200, 210), 2));
        p.setBrush(QColor(255, 255, 255));
        p.drawPath(puff);
        p.setPen(QPen(QColor(215, 215, 225), 2));
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(headX + i * 24, top - 6), QPointF(headX + i * 24, top + 18));
        break;
    }
    case SamplePerson::Straw:
        p.setBrush(QColor(226, 188, 100));
        // Brim, crown and a red band, then an inner brim line.
        p.drawEllipse(QPointF(headX, top + 26), 128, 26);
        p.drawRoundedRect(QRectF(headX - 62, top - 34, 124, 66), 40, 30);
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(headX - 62, top + 6, 124, 14));
        p.setPen(QPen(QColor(190, 150, 70), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(headX, top + 26), 110, 20);
        break;
    case SamplePerson::Beret:
        p.save();
        p.translate(headX + 6, top + 8);
        p.rotate(-10);
        p.setBrush(QColor(170, 30, 50));
        p.drawEllipse(QPointF(0, 0), 84, 34);
        p.setBrush(QColor(120, 20, 40));
        p.drawRect(QRectF(-4, -44, 8, 14));
        p.restore();
        break;
    case SamplePerson::Cap: {
        // The cap takes a darker shade of the shirt colour, with a dark peak and a gold button on
        // top.
        const QColor crown = s.shirt.darker(110);
        p.setBrush(crown);
        QPainterPath dome;
        dome.moveTo(headX - 78, top + 36);
        dome.cubicTo(headX - 78, top - 40, headX + 78, top - 40, headX + 78, top + 36);
        dome.closeSubpath();
        p.drawPath(dome);
        p.setBrush(QColor(30, 30, 40));
        p.drawEllipse(QPointF(headX, top + 38), 84, 12);
        p.setBrush(QColor(255, 206, 70));
        p.drawEllipse(QPointF(headX, top + 8), 12, 12);
        break;
    }
    case SamplePerson::GradCap: {
        p.setBrush(QColor(30, 30, 40));
        // A mortarboard: a skull piece, a diamond board, and a gold tassel cord ending in a knot.
        p.drawRoundedRect(QRectF(headX - 56, top - 6, 112, 40), 10, 10);
        p.drawPolygon(QPolygonF({QPointF(headX - 110, top - 10), QPointF(headX, top - 44),
                                 QPointF(headX + 110, top - 10), QPointF(headX, top + 22)}));
        p.setPen(QPen(QColor(255, 200, 50), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(headX, top - 12), QPointF(headX + 86, top - 4));
        p.drawLine(QPointF(headX + 86, top - 4), QPointF(headX + 88, top + 34));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 50));
        p.drawEllipse(QPointF(headX + 88, top + 38), 6, 8);
        break;
    }
    }
}

void paintBackground(QPainter& p, const SamplePerson& s, int index)
{
    // A diagonal gradient in the person's hue, paler at the top and deeper at the bottom.
    QLinearGradient bg(0, 0, PW * 0.3, PH);
    bg.setColorAt(0, QColor::fromHsv(s.hue, 70, 255));
    bg.setColorAt(1, QColor::fromHsv(s.hue, 160, 205));
    p.fillRect(QRectF(0, 0, PW, PH), bg);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 34));
    // The pattern follows index % 3. Case 0 is a 14 x 16 dot grid 28 px apart with alternate rows
    // shifted 14 px. Case 1 is stripes 36 px apart, each slanting 264 px (0.6 of the height)
    // across, starting left of the image so the slant still covers its left side. Case 2 is rings
    // with radii 40 to 448, 34 px apart.
    switch (index % 3) {
    case 0:
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 14; ++x)
                p.drawEllipse(QPointF(x * 28 + (y % 2) * 14, y * 28), 4, 4);
        break;
    case 1:
        for (int i = -20; i < 30; ++i) {
            QPolygonF stripe({QPointF(i * 36, 0), QPointF(i * 36 + 16, 0),
                              QPointF(i * 36 + 16 + PH * 0.6, PH), QPointF(i * 36 + PH * 0.6, PH)});
            p.drawPolygon(stripe);
        }
        break;
    default:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 40), 8));
        for (int r = 40; r < 480; r += 34)
            p.drawEllipse(QPointF(headX, headY), r, r);
        break;
    }
    // A white glow behind the head, fading out at 190 px.
    QRadialGradient glow(QPointF(headX, headY), 190);
    glow.setColorAt(0, QColor(255, 255, 255, 110));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(headX, headY), 190, 190);
}

void paintMystery(QPainter& p)
{
    // The unknown guest: a silhouette with a question mark.
    QPainterPath figure;
    figure.setFillRule(Qt::WindingFill);
    // The silhouette's head is 4 px larger than a drawn head, and its body curve is shaped like
    // paintBody's.
    figure.addEllipse(QPointF(headX, headY), headRx + 4, headRy + 4);
    QPainterPath body;
    body.moveTo(40, PH);
    body.cubicTo(40, 330, 100, 296, headX, 296);
    body.cubicTo(260, 296, 320, 330, 320, PH);
    body.closeSubpath();
    figure.addPath(body);
    figure = figure.simplified();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 30, 70, 210));
    p.drawPath(figure);
    // A 130 px question mark centred on the head.
    const QPainterPath mark =
        centredText(QStringLiteral("?"), cjkFont(130, QFont::Black), QPointF(headX, headY));
    p.setBrush(QColor(255, 226, 120));
    p.drawPath(mark);
    p.setBrush(QColor(255, 240, 180, 200));
    for (auto [pt, r] : {std::pair{QPointF(70, 80), 12.0},
                         {QPointF(300, 120), 9.0},
                         {QPointF(286, 260), 7.0},
                         {QPointF(64, 250), 8.0}})
        p.drawPath(sparkle(pt, r));
}

void paintNameBanner(QPainter& p, const QString& name)
{
    // The banner covers y 378 to 440, the bottom 62 px.
    const QRectF band(0, 378, PW, PH - 378);
    QLinearGradient red(0, band.top(), 0, band.bottom());
    red.setColorAt(0, QColor(214, 28, 42, 240));
    red.setColorAt(1, QColor(150, 6, 24, 250));
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawRect(band);
    p.setPen(QPen(QColor(255, 214, 110), 3));
    // Two gold lines along the banner's top edge: a bright 3 px one and a faint 1 px one 5 px
    // below.
    p.drawLine(QPointF(0, band.top() + 1.5), QPointF(PW, band.top() + 1.5));
    p.setPen(QPen(QColor(255, 214, 110, 120), 1));
    p.drawLine(QPointF(0, band.top() + 6.5), QPointF(PW, band.top() + 6.5));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 110));
    // Stars 40 px in from each side, level with the banner's middle.
    p.drawPath(star(QPointF(40, band.center().y() + 2), 11, 4.6));
    p.drawPath(star(QPointF(PW - 40, band.center().y() + 2), 11, 4.6));

    // The name is 38 px, with a dark shadow offset (1.5, 2) under the light fill.
    const QPainterPath text = centredText(name, cjkFont(38), band.center() + QPointF(0, 2));
    p.setBrush(QColor(80, 0, 10, 140));
    p.drawPath(text.translated(1.5, 2));
    p.setBrush(QColor(255, 246, 220));
    p.drawPath(text);
}

} // namespace

QImage portrait(const SamplePerson& person, int index)
{
    QImage image = canvas(int(PW), int(PH), false);
    QPainter p(&image);
    smooth(p);
    paintBackground(p, person, index);
    // The name is compared literally, and a match replaces every figure layer with the silhouette.
    if (person.name == QStringLiteral("Unknow")) {
        paintMystery(p);
    } else {
        // Order matters: back hair, then body, badge, face, front hair and hat, each covering what
        // came before.
        paintBackHair(p, person);
        paintBody(p, person);
        paintBadge(p, person);
        paintFace(p, person, index);
        paintFrontHair(p, person);
        paintHat(p, person);
    }
    paintNameBanner(p, person.name);
    p.setBrush(Qt::NoBrush);
    // The 4 px pen is centred on a rectangle inset 2 px, so the border spans the outer 4 px of the
    // image.
    p.setPen(QPen(QColor(255, 255, 255, 160), 4));
    p.drawRect(QRectF(2, 2, PW - 4, PH - 4));
    return image;
}

} // namespace gen
