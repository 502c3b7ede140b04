// make-demo-photos DIR: paints the demo album's photos (our own pictures, no third-party
// photos): landscapes, portraits, night sky, shapes and gradients, saved as JPEG.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A fixed seed: the demo album is the same on every machine.
QRandomGenerator rng(20261212);

// Maps the generator's [0, 1) draw onto [lo, hi), so Rand(80, 255) with a draw of 0.5 gives 167.5.
// Every call advances the one shared generator. Adding, removing or reordering any Rand call
// therefore changes every random value drawn after it, including those in the photos painted
// later.
double Rand(double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); }

// Fills the whole w by h canvas, so callers paint it first and draw everything else over it.
void Sky(QPainter& p, int w, int h, QColor top, QColor bottom)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, w, h, g);
}

QPainterPath Ridge(int w, double base, double amplitude, double wavelength, double phase, int h)
{
    QPainterPath path(QPointF(0, h));
    // Samples every 8 px. When w is not a multiple of 8, the last sample falls short of w and the
    // closing lineTo to (w, h) finishes the right end with a straight edge.
    for (int x = 0; x <= w; x += 8) {
        // The two shorter wavelengths (0.37 and 0.11 of the main one) add smaller, quicker bumps.
        // Their different phase multipliers keep the three waves from lining up.
        const double y = base - amplitude * (0.6 * std::sin(x / wavelength + phase) +
                                             0.3 * std::sin(x / (wavelength * 0.37) + phase * 2.1) +
                                             0.1 * std::sin(x / (wavelength * 0.11) + phase * 3.7));
        path.lineTo(x, y);
    }
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

// The layers are painted back to front: sky, sun glow, three ridges, lake, then reflection
// streaks. Each layer covers the ones before it.
void Sunset(QPainter& p, int w, int h)
{
    Sky(p, w, h, QColor(40, 30, 90), QColor(250, 140, 60));
    // The last colour stop has alpha 0, so the glow fades into the sky. Filling the whole image is
    // harmless because points beyond the radius take that transparent stop.
    QRadialGradient sun(w * 0.62, h * 0.55, h * 0.35);
    sun.setColorAt(0, QColor(255, 240, 180));
    sun.setColorAt(0.25, QColor(255, 200, 90, 230));
    sun.setColorAt(1, QColor(255, 120, 40, 0));
    p.fillRect(0, 0, w, h, sun);
    const QColor layers[] = {QColor(120, 60, 90), QColor(80, 40, 70), QColor(45, 25, 50)};
    // Ridge i sits at 0.58h, 0.66h and 0.74h, with amplitude 0.12h, 0.10h and 0.08h and wavelength
    // 0.12w, 0.17w and 0.22w. Each later, darker ridge lies lower and is painted over the earlier
    // ones, so it reads as nearer.
    for (int i = 0; i < 3; ++i)
        p.fillPath(Ridge(w, h * (0.58 + 0.08 * i), h * (0.12 - 0.02 * i), w * (0.12 + 0.05 * i), i * 1.7, h),
                   layers[i]);
    QLinearGradient lake(0, h * 0.8, 0, h);
    lake.setColorAt(0, QColor(230, 130, 80));
    lake.setColorAt(1, QColor(30, 20, 50));
    p.fillRect(QRectF(0, h * 0.8, w, h * 0.2), lake);
    p.setPen(QPen(QColor(255, 230, 170, 150), 3));
    // The 14 streaks start at 0.82h, spaced 0.012h apart, centred under the sun at 0.62w. Their
    // half-width shrinks from 0.08w to 0.028w; at w = 1600 that is 128 px down to 44.8 px.
    for (int i = 0; i < 14; ++i) {
        const double y = h * 0.82 + i * h * 0.012;
        const double half = w * (0.08 - i * 0.004);
        p.drawLine(QPointF(w * 0.62 - half, y), QPointF(w * 0.62 + half, y));
    }
}

// Clouds come first, then sea, rock, tower bands, lantern room and lamp glow. The glow is last so
// it lightens the lantern room.
void Lighthouse(QPainter& p, int w, int h)
{
    Sky(p, w, h, QColor(90, 160, 230), QColor(210, 235, 250));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 200));
        // Each cloud is five overlapping ellipses stepped 0.04w to the right, bobbing by sin(k) ×
        // 10 px. A cloud that starts near the right edge runs off the canvas.
        const double cx = Rand(0, w), cy = Rand(h * 0.05, h * 0.35);
        for (int k = 0; k < 5; ++k)
            p.drawEllipse(QPointF(cx + k * w * 0.04, cy + std::sin(k) * 10), w * 0.06, w * 0.035);
    }
    QLinearGradient sea(0, h * 0.7, 0, h);
    sea.setColorAt(0, QColor(20, 90, 150));
    sea.setColorAt(1, QColor(10, 40, 80));
    p.fillRect(QRectF(0, h * 0.7, w, h * 0.3), sea);
    p.setBrush(QColor(90, 80, 70));
    // The rock's upper edge (0.69h to 0.7h) lies just under the tower's foot at 0.71h, so the
    // tower appears to stand on it.
    p.drawPolygon(QPolygonF({QPointF(w * 0.2, h * 0.78), QPointF(w * 0.35, h * 0.7), QPointF(w * 0.7, h * 0.69),
                             QPointF(w * 0.85, h * 0.8), QPointF(w * 0.2, h * 0.8)}));
    const double top = h * 0.22, bottom = h * 0.71, cx = w * 0.52;
    // The seven bands split the span from 0.22h to 0.71h. Each band's lower edge uses the next
    // band's values, so neighbours share an edge and the tower widens smoothly from a half-width
    // of 0.06w to 0.10w. At 1000 × 1500, band 0 runs from y 330 to 435. Even bands are red and odd
    // bands white.
    for (int band = 0; band < 7; ++band) {
        const double y0 = top + (bottom - top) * band / 7, y1 = top + (bottom - top) * (band + 1) / 7;
        const double half0 = w * (0.06 + 0.04 * band / 7), half1 = w * (0.06 + 0.04 * (band + 1) / 7);
        p.setBrush(band % 2 ? QColor(250, 250, 245) : QColor(200, 30, 40));
        p.drawPolygon(QPolygonF({QPointF(cx - half0, y0), QPointF(cx + half0, y0), QPointF(cx + half1, y1),
                                 QPointF(cx - half1, y1)}));
    }
    p.setBrush(QColor(40, 40, 50));
    // A dark box 0.14w wide and 0.06h tall sits directly above the tower's top edge.
    p.drawRect(QRectF(cx - w * 0.07, top - h * 0.06, w * 0.14, h * 0.06));
    // The gradient radius equals the ellipse radius, so the glow reaches full transparency exactly
    // at the ellipse's rim.
    QRadialGradient lamp(cx, top - h * 0.03, w * 0.25);
    lamp.setColorAt(0, QColor(255, 250, 200, 230));
    lamp.setColorAt(1, QColor(255, 250, 200, 0));
    p.setBrush(lamp);
    p.drawEllipse(QPointF(cx, top - h * 0.03), w * 0.25, w * 0.25);
}

// The stars are drawn first, so the moon, its glow and the foreground ridge cover any that fall
// behind them.
void NightSky(QPainter& p, int w, int h)
{
    Sky(p, w, h, QColor(5, 5, 25), QColor(30, 40, 90));
    p.setPen(Qt::NoPen);
    // The 900 stars are kept to the upper 75% of the height, with alpha 80 to 255 and radius 0.5
    // to 2.2 px.
    for (int i = 0; i < 900; ++i) {
        const int a = int(Rand(80, 255));
        p.setBrush(QColor(255, 255, int(Rand(200, 255)), a));
        const double r = Rand(0.5, 2.2);
        p.drawEllipse(QPointF(Rand(0, w), Rand(0, h * 0.75)), r, r);
    }
    QRadialGradient glow(w * 0.25, h * 0.25, h * 0.22);
    glow.setColorAt(0, QColor(255, 255, 230, 120));
    glow.setColorAt(1, QColor(255, 255, 230, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(w * 0.25, h * 0.25), h * 0.22, h * 0.22);
    p.setBrush(QColor(245, 240, 220));
    p.drawEllipse(QPointF(w * 0.25, h * 0.25), h * 0.08, h * 0.08);
    // A disc of radius 0.07h, moved 0.035h right and 0.01h up, covers most of the 0.08h moon and
    // leaves a crescent on its left. The disc is opaque, near the sky's top colour, so it also
    // hides stars behind it.
    p.setBrush(QColor(10, 10, 30));
    p.drawEllipse(QPointF(w * 0.25 + h * 0.035, h * 0.24), h * 0.07, h * 0.07);
    p.fillPath(Ridge(w, h * 0.82, h * 0.05, w * 0.2, 0.4, h), QColor(5, 8, 15));
}

void Bubbles(QPainter& p, int w, int h)
{
    // The gradient runs along the diagonal from the top-left to the bottom-right corner.
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor(255, 90, 120));
    bg.setColorAt(0.5, QColor(130, 60, 200));
    bg.setColorAt(1, QColor(40, 150, 220));
    p.fillRect(0, 0, w, h, bg);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 45; ++i) {
        // The radius runs from 2% to 14% of w, and centres may lie anywhere, so bubbles can hang
        // over the edges.
        const double r = Rand(w * 0.02, w * 0.14), x = Rand(0, w), y = Rand(0, h);
        // The gradient's centre sits 0.3r up and left of the bubble's centre, with radius 1.2r.
        // This gives a white highlight at the upper left that fades into a tinted rim.
        QRadialGradient g(x - r * 0.3, y - r * 0.3, r * 1.2);
        const QColor c = QColor::fromHsvF(Rand(0, 1), Rand(0.4, 0.9), 1.0);
        g.setColorAt(0, QColor(255, 255, 255, 200));
        g.setColorAt(0.4, QColor(c.red(), c.green(), c.blue(), 150));
        g.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 20));
        p.setBrush(g);
        p.drawEllipse(QPointF(x, y), r, r);
    }
}

// Two ridges, then four rows of trees. Row 0 stands at 0.7h with trees 0.08h tall; row 3 stands at
// 0.97h with trees 0.23h tall. The rows hold 26, 22, 18 and 14 trees, and each later row is
// painted over the earlier ones, so it looks nearer.
void Forest(QPainter& p, int w, int h)
{
    Sky(p, w, h, QColor(170, 210, 240), QColor(240, 240, 220));
    p.fillPath(Ridge(w, h * 0.55, h * 0.1, w * 0.15, 2.0, h), QColor(120, 160, 130));
    p.fillPath(Ridge(w, h * 0.68, h * 0.06, w * 0.2, 0.5, h), QColor(70, 130, 70));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 4; ++row) {
        const double base = h * (0.7 + row * 0.09), size = h * (0.08 + row * 0.05);
        for (int i = 0; i < 26 - row * 4; ++i) {
            // x ranges from -5% to 105% of the width, so some trees are cut off by the edges.
            const double x = Rand(-0.05, 1.05) * w;
            // shade runs from 40 + 10 × row up to just under 70 + 10 × row. The green channel adds
            // 50 to it.
            const int shade = 40 + row * 10 + int(Rand(0, 30));
            p.setBrush(QColor(90, 60, 30));
            p.drawRect(QRectF(x - size * 0.05, base - size * 0.2, size * 0.1, size * 0.3));
            p.setBrush(QColor(20, shade + 50, 35));
            for (int k = 0; k < 3; ++k) {
                // Three triangles stack 0.35 × size apart, narrowing from a half-width of 0.4 to
                // 0.2 × size. Each is 0.55 × size tall, so they overlap into a fir shape.
                const double y = base - size * (0.2 + k * 0.35), half = size * (0.4 - k * 0.1);
                p.drawPolygon(QPolygonF({QPointF(x - half, y), QPointF(x + half, y), QPointF(x, y - size * 0.55)}));
            }
        }
    }
}

void Beach(QPainter& p, int w, int h)
{
    Sky(p, w, h, QColor(60, 150, 230), QColor(190, 225, 245));
    QLinearGradient sea(0, h * 0.5, 0, h * 0.72);
    sea.setColorAt(0, QColor(10, 110, 170));
    sea.setColorAt(1, QColor(60, 200, 200));
    p.fillRect(QRectF(0, h * 0.5, w, h * 0.22), sea);
    // The sand rises from the bottom-left corner to 0.72h. Its edge waves 12 px up and down with a
    // period of about 377 px (2π × 60).
    QPainterPath sand(QPointF(0, h));
    sand.lineTo(0, h * 0.72);
    for (int x = 0; x <= w; x += 10)
        sand.lineTo(x, h * 0.72 + 12 * std::sin(x / 60.0));
    sand.lineTo(w, h);
    sand.closeSubpath();
    QLinearGradient sg(0, h * 0.7, 0, h);
    sg.setColorAt(0, QColor(240, 220, 170));
    sg.setColorAt(1, QColor(210, 180, 120));
    p.fillPath(sand, sg);
    // The foam lines at 0.7h, 0.65h and 0.6h lie within the sea band (0.5h to 0.72h). The sand is
    // painted before them, so the lowest line overlaps its wavy edge.
    p.setPen(QPen(QColor(255, 255, 255, 180), 4));
    for (int i = 0; i < 3; ++i) {
        QPainterPath foam;
        const double y = h * (0.7 - i * 0.05);
        foam.moveTo(0, y);
        for (int x = 0; x <= w; x += 10)
            foam.lineTo(x, y + 6 * std::sin(x / 35.0 + i));
        p.drawPath(foam);
    }
    // A palm: a curved trunk and a crown of leaves.
    p.setPen(QPen(QColor(110, 80, 50), w * 0.018, Qt::SolidLine, Qt::RoundCap));
    // A quadratic curve runs from the trunk's foot at (0.8w, 0.9h) to the crown at (0.72w, 0.32h).
    // The leaves below are rotated about that same crown point.
    QPainterPath trunk(QPointF(w * 0.8, h * 0.9));
    trunk.quadTo(QPointF(w * 0.82, h * 0.55), QPointF(w * 0.72, h * 0.32));
    p.drawPath(trunk);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 130, 50));
    // Seven leaves turn from -160° in steps of 45° to 110°. Each ellipse starts at the crown and
    // extends 0.16w along the rotated x axis; save/restore undoes the translate and rotate before
    // the next leaf.
    for (int i = 0; i < 7; ++i) {
        p.save();
        p.translate(w * 0.72, h * 0.32);
        p.rotate(-160 + i * 45);
        p.drawEllipse(QRectF(0, -h * 0.025, w * 0.16, h * 0.05));
        p.restore();
    }
    p.setBrush(QColor(255, 250, 210));
    p.drawEllipse(QPointF(w * 0.15, h * 0.15), h * 0.07, h * 0.07);
}

// The grid has n = 8 columns and n × 3 / 4 = 6 rows (integer division). At 1280 × 960 each cell is
// 160 by 160 px.
void Tiles(QPainter& p, int w, int h)
{
    p.fillRect(0, 0, w, h, QColor(245, 240, 230));
    const int n = 8;
    const double cw = double(w) / n, ch = double(h) / (n * 3 / 4);
    p.setPen(Qt::NoPen);
    for (int gy = 0; gy < n * 3 / 4; ++gy)
        for (int gx = 0; gx < n; ++gx) {
            // The hue rises by 1/12 for each step along a diagonal, starts at 0.55 and wraps
            // through fmod, so equal gx + gy share a colour.
            const QColor c = QColor::fromHsvF(std::fmod((gx + gy) / 12.0 + 0.55, 1.0), 0.65, 0.9);
            p.setBrush(c);
            const QRectF cell(gx * cw, gy * ch, cw, ch);
            // The shape comes from (7gx + 3gy) mod 4. For example, (1, 0) gives 7 mod 4 = 3, a
            // pie; (1, 1) gives 10 mod 4 = 2, a triangle.
            switch ((gx * 7 + gy * 3) % 4) {
            case 0: p.drawEllipse(cell.adjusted(8, 8, -8, -8)); break;
            case 1: p.drawRect(cell.adjusted(12, 12, -12, -12)); break;
            case 2:
                p.drawPolygon(QPolygonF({cell.topLeft() + QPointF(8, ch - 8), cell.topLeft() + QPointF(cw / 2, 8),
                                         cell.topLeft() + QPointF(cw - 8, ch - 8)}));
                break;
            default:
                // Qt measures angles in sixteenths of a degree. Starting at 30° with a 300° span
                // leaves a 60° wedge cut out, facing right.
                p.drawPie(cell.adjusted(8, 8, -8, -8), 30 * 16, 300 * 16);
                break;
            }
        }
}

void Flower(QPainter& p, int w, int h)
{
    QRadialGradient bg(w / 2.0, h * 0.4, h * 0.8);
    bg.setColorAt(0, QColor(250, 245, 200));
    bg.setColorAt(1, QColor(120, 170, 90));
    p.fillRect(0, 0, w, h, bg);
    p.setPen(QPen(QColor(40, 120, 40), w * 0.025));
    p.drawLine(QPointF(w * 0.5, h * 0.45), QPointF(w * 0.48, h));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 140, 50));
    p.drawEllipse(QRectF(w * 0.48, h * 0.7, w * 0.25, h * 0.06));
    const QPointF centre(w * 0.5, h * 0.4);
    // Two rings of 12 petals, 30° apart. The second ring is turned 15° and shorter (0.24w against
    // 0.32w), and is painted over the first. The gradient is set in the rotated coordinates, so
    // every petal is dark at the centre and lighter at its tip.
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < 12; ++i) {
            p.save();
            p.translate(centre);
            p.rotate(i * 30 + ring * 15);
            QLinearGradient g(0, 0, w * 0.3, 0);
            g.setColorAt(0, QColor(200, 40, 110));
            g.setColorAt(1, ring ? QColor(255, 170, 200) : QColor(240, 110, 160));
            p.setBrush(g);
            p.drawEllipse(QRectF(0, -w * 0.06, w * (0.32 - ring * 0.08), w * 0.12));
            p.restore();
        }
    // The disc of radius 0.09w is drawn last and covers the petals' overlapping roots.
    QRadialGradient heart(centre, w * 0.09);
    heart.setColorAt(0, QColor(255, 220, 60));
    heart.setColorAt(1, QColor(200, 120, 20));
    p.setBrush(heart);
    p.drawEllipse(centre, w * 0.09, w * 0.09);
}

// name becomes the file name before ".jpg". paint receives the same width and height the image is
// made with.
struct TPhoto {
    const char* name;
    int width, height;
    std::function<void(QPainter&, int, int)> paint;
};

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder. A usage error exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make-demo-photos DIR\n");
        return 2;
    }
    // Must run before QGuiApplication is constructed, since that is when the platform plugin is
    // chosen. With "offscreen" the tool can run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The entries are painted in this order, and the painters draw from the shared generator in
    // turn. Reordering or resizing an entry changes the random values, and so the pictures, of
    // every entry after it.
    const TPhoto photos[] = {
        {"01-sunset", 1600, 1067, Sunset},   {"02-lighthouse", 1000, 1500, Lighthouse},
        {"03-night-sky", 1600, 900, NightSky}, {"04-bubbles", 1200, 1200, Bubbles},
        {"05-forest", 1600, 1067, Forest},   {"06-beach", 1400, 1050, Beach},
        {"07-tiles", 1280, 960, Tiles},      {"08-flower", 900, 1350, Flower},
    };
    for (const TPhoto& photo : photos) {
        // QImage does not clear its pixels on construction, hence the fill before painting.
        QImage image(photo.width, photo.height, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            photo.paint(p, photo.width, photo.height);
        }
        const QString path = dir + "/" + photo.name + ".jpg";
        // Saves at quality 90. The first failure stops the run with status 1; files already
        // written stay.
        if (!image.save(path, "JPG", 90)) {
            std::fprintf(stderr, "make-demo-photos: cannot write %s\n", qPrintable(path));
            return 1;
        }
        // Each written path is printed on stdout, one per line.
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
