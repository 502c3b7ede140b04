// make-panel-assets: draws the control panel's background and button pictures and
// writes them as JPEG files (full-resolution colour, so thin coloured strokes stay
// crisp). The pictures are committed in assets/; run this after changing the look:
//
//   make-panel-assets assets/
//
// Every button picture is cut from the background at the button's place and the
// symbol drawn over it, so a button blends into the panel (pictures are opaque).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace {

// The checked symbol's colour. It also tints the plate of checked buttons.
const QColor Accent(0x58, 0xb8, 0xff);      // checked: a calm sky blue
const QColor Symbol(0xcf, 0xd6, 0xdf);      // resting symbol
const QColor SymbolHot(0xff, 0xff, 0xff);   // under the pointer
const QColor SymbolDisabled(0x59, 0x60, 0x6a);

// look picks the plate and the symbol's shade, checked adds the accent, and suffix ends the output
// file's name.
enum class Look { Normal, Disable, Active, Down };
struct State {
    Look look;
    bool checked;
    const char* suffix;
};

// These are all seven states in use. No checked state has the Disable look, so disabled buttons
// never show the accent.
const State Normal{Look::Normal, false, "normal"};
const State Disable{Look::Disable, false, "disable"};
const State Active{Look::Active, false, "active"};
const State Down{Look::Down, false, "down"};
const State NormalChecked{Look::Normal, true, "normal-checked"};
const State ActiveChecked{Look::Active, true, "active-checked"};
const State DownChecked{Look::Down, true, "down-checked"};

// Converting to RGB888 gives rows of packed 3-byte pixels, the layout JCS_RGB input expects. The
// function returns false when the file cannot be opened or fclose fails. libjpeg's standard error
// handler ends the process on a fatal encoder error.
bool WriteJpeg(const QImage& image, const QString& path, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file) {
        std::fprintf(stderr, "make-panel-assets: cannot write %s\n", qPrintable(path));
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Setting every component's sampling factor to 1 turns off chroma subsampling, so colour keeps
    // full resolution. This must come after jpeg_set_defaults, which sets the factors itself.
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    // Computes Huffman tables for this image: a smaller file for an extra pass.
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are passed one at a time, so QImage's row padding never matters. The const_cast
        // only fits libjpeg's non-const row type; the encoder reads the rows.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Checking fclose catches write errors that only surface when buffered data is flushed.
    return std::fclose(file) == 0;
}

// The light outline, shifted down 1 px, is drawn first. The dark filled rectangle then covers all
// of it except the bottom edge, which shows as the lip.
void Well(QPainter& p, const QRectF& r, qreal radius)
{
    // A shallow groove that groups controls: darker inside, a light lower lip.
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.translated(0, 1), radius, radius);
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.setBrush(QColor(0, 0, 0, 55));
    p.drawRoundedRect(r, radius, radius);
}

// This is 482 × 287 px. The button places in main are cut from this image, so they must lie inside
// it and match where the panel shows the buttons.
QImage Background()
{
    QImage image(482, 287, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, 0, 287);
    body.setColorAt(0, QColor(0x2c, 0x32, 0x3b));
    body.setColorAt(1, QColor(0x18, 0x1b, 0x21));
    p.fillRect(image.rect(), body);

    // The title strip: a little lighter, with a sheen along its top.
    QLinearGradient strip(0, 0, 0, 57);
    strip.setColorAt(0, QColor(0x3d, 0x44, 0x4f));
    strip.setColorAt(1, QColor(0x29, 0x2e, 0x36));
    p.fillRect(QRect(0, 0, 482, 57), strip);
    p.fillRect(QRect(0, 56, 482, 1), QColor(0x12, 0x15, 0x19));
    p.fillRect(QRect(0, 0, 482, 1), QColor(0x55, 0x5d, 0x69));

    // Half-pixel coordinates put the 1 px antialiased pens on pixel centres, so the edges stay
    // sharp.
    Well(p, QRectF(1.5, 1.5, 69, 27), 5);     // music and volume
    Well(p, QRectF(123.5, 1.5, 180, 27), 5);  // page moves
    Well(p, QRectF(351.5, 2.5, 45, 18), 8);   // close

    // A frame that the thumbnail list sits in.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x0d, 0x0f, 0x12));
    p.setBrush(Qt::NoBrush);
    // With a 1 px pen this covers x 15 to 466 and y 56 to 272. The lighter lines at y 273 and x
    // 467 sit just outside its bottom and right edges.
    p.drawRect(15, 56, 451, 216);
    p.setPen(QColor(0x3a, 0x40, 0x4a));
    p.drawLine(15, 273, 466, 273);
    p.drawLine(467, 57, 467, 273);

    // A hairline around the whole panel so it stands off a bright photo.
    p.setPen(QColor(0x0a, 0x0b, 0x0d));
    // Covers x 0 to 481 and y 0 to 286, the image's outermost pixels.
    p.drawRect(0, 0, 481, 286);
    return image;
}

// Disabled wins over checked. A checked symbol uses the accent, brightened by 25% under the
// pointer or darkened slightly when pressed. Otherwise the symbol is white under the pointer and a
// slightly darker grey when pressed.
QColor SymbolColor(const State& s)
{
    if (s.look == Look::Disable)
        return SymbolDisabled;
    if (s.checked)
        return s.look == Look::Active ? Accent.lighter(125) : s.look == Look::Down ? Accent.darker(115) : Accent;
    return s.look == Look::Active ? SymbolHot : s.look == Look::Down ? Symbol.darker(112) : Symbol;
}

// The plate under the symbol: none at rest, a soft glow under the pointer, a dent
// when pressed; a checked button carries a faint tint of the accent.
void Plate(QPainter& p, const QRectF& r, qreal radius, const State& s)
{
    // Both colours start fully transparent, so an unchecked button at rest draws no visible plate.
    QColor fill(0, 0, 0, 0), edge(0, 0, 0, 0);
    if (s.look == Look::Active) {
        fill = QColor(255, 255, 255, 30);
        edge = QColor(255, 255, 255, 60);
    } else if (s.look == Look::Down) {
        fill = QColor(0, 0, 0, 95);
        edge = QColor(0, 0, 0, 140);
    }
    // The accent tint goes under the look's fill. A checked button at rest, which has no edge of
    // its own, gets an accent outline at alpha 90; under the pointer it keeps its white edge.
    if (s.checked && s.look != Look::Disable) {
        QColor tint = Accent;
        tint.setAlpha(s.look == Look::Down ? 55 : 38);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(r, radius, radius);
        if (edge.alpha() == 0)
            edge = QColor(Accent.red(), Accent.green(), Accent.blue(), 90);
    }
    // A transparent edge means no pen at all, rather than a stroke that would still be painted.
    p.setPen(edge.alpha() ? QPen(edge, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

using SymbolFn = std::function<void(QPainter&, const QRectF& box, const QColor& color, const State& s)>;

// Copies the background at place, so the button's pixels match the panel under it. box is inset
// half a pixel so the plate's 1 px edge falls on pixel centres inside the picture. plate is false
// for buttons whose symbol draws its own shape.
QImage Button(const QImage& background, const QRect& place, const State& s, qreal radius, const SymbolFn& symbol,
              bool plate = true)
{
    QImage image = background.copy(place);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, place.width() - 1.0, place.height() - 1.0);
    if (plate)
        Plate(p, box, radius, s);
    QRectF symbolBox(0, 0, place.width(), place.height());
    // When pressed, only the symbol moves 0.7 px down and right; the plate stays put.
    if (s.look == Look::Down)
        symbolBox.translate(0.7, 0.7); // pressed in
    symbol(p, symbolBox, SymbolColor(s), s);
    return image;
}

// The base lies width away from the tip, on the side opposite the pointing direction. For example,
// tip (10, 5) with width 7, height 10, pointing right, gives a base at x 3 from y 0 to 10.
QPainterPath Triangle(QPointF tip, qreal width, qreal height, bool pointsRight)
{
    QPainterPath path;
    const qreal dx = pointsRight ? -width : width;
    path.moveTo(tip);
    path.lineTo(tip.x() + dx, tip.y() - height / 2);
    path.lineTo(tip.x() + dx, tip.y() + height / 2);
    path.closeSubpath();
    return path;
}

// Page moves: triangles, doubled for the jumps, with a bar at the album's end.
SymbolFn PageSymbol(int triangles, bool bar, bool pointsRight)
{
    // Captures by value, so triangles, bar and pointsRight survive after PageSymbol returns.
    return [=](QPainter& p, const QRectF& b, const QColor& c, const State&) {
        const qreal h = 10, w = 7, barW = 2;
        // For "first", total = 2 × 7 + 2 + 1 = 17, so x starts 8.5 px left of the centre. The 1 px
        // gap after the bar keeps it apart from the triangles.
        const qreal total = triangles * w + (bar ? barW + 1 : 0);
        qreal x = b.center().x() - total / 2;
        const qreal y = b.center().y();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        auto drawBar = [&] {
            p.drawRect(QRectF(x, y - h / 2, barW, h));
            x += barW + 1;
        };
        // The bar goes before the triangles when they point left and after them when they point
        // right, so it always sits on the outer end.
        if (bar && !pointsRight)
            drawBar();
        for (int i = 0; i < triangles; ++i) {
            // Each triangle fills [x, x + w]. Pointing right, the tip is at x + w; pointing left,
            // it is at x. Consecutive triangles therefore touch tip to base.
            p.drawPath(pointsRight ? Triangle(QPointF(x + w, y), w, h, true) : Triangle(QPointF(x, y), w, h, false));
            x += w;
        }
        if (bar && pointsRight)
            drawBar();
    };
}

// A ring of radius 17 with a 2 px pen spans 36 px, which fits the 50 px slideshow button.
void SlideShowSymbol(QPainter& p, const QRectF& b, const QColor& c, const State& s)
{
    const QPointF centre = b.center();
    const qreal r = 17;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 2));
    p.drawEllipse(centre, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (s.checked) { // running: the pause bars stop it
        p.drawRoundedRect(QRectF(centre.x() - 6.5, centre.y() - 8, 4.5, 16), 1, 1);
        p.drawRoundedRect(QRectF(centre.x() + 2, centre.y() - 8, 4.5, 16), 1, 1);
    } else {
        // The tip sits 8.5 px right of the centre and the base 5.5 px left of it, which balances
        // the triangle visually inside the ring.
        p.drawPath(Triangle(QPointF(centre.x() + 8.5, centre.y()), 14, 17, true));
    }
}

// The speaker starts 5 px from the left edge. When checked, two arcs run from -50° to +50° (Qt's
// angles in sixteenths, counter-clockwise from 3 o'clock), with radii 5 and 9 around points 11 and
// 14 px to the right of x.
void SoundSymbol(QPainter& p, const QRectF& b, const QColor& c, const State& s)
{
    const qreal y = b.center().y();
    const qreal x = b.left() + 5;
    QPainterPath speaker;
    speaker.moveTo(x, y - 3);
    speaker.lineTo(x + 4, y - 3);
    speaker.lineTo(x + 9, y - 7.5);
    speaker.lineTo(x + 9, y + 7.5);
    speaker.lineTo(x + 4, y + 3);
    speaker.lineTo(x, y + 3);
    speaker.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    if (s.checked) { // playing: sound waves
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(x + 6, y - 5, 10, 10), -50 * 16, 100 * 16);
        p.drawArc(QRectF(x + 5, y - 9, 18, 18), -50 * 16, 100 * 16);
    } else { // silent: a small cross
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x + 13, y - 3.5), QPointF(x + 20, y + 3.5));
        p.drawLine(QPointF(x + 13, y + 3.5), QPointF(x + 20, y - 3.5));
    }
}

// The close set passes plate = false, so the pill drawn here is the button's only backing.
void CloseSymbol(QPainter& p, const QRectF& b, const QColor& c, const State& s)
{
    // A pill that turns red under the pointer.
    const QRectF pill = b.adjusted(1, 1, -1, -1);
    // Under the pointer the pill is red with a white cross. Otherwise it is a dark translucent
    // pill with the cross in the state's colour.
    if (s.look == Look::Active) {
        p.setPen(QPen(QColor(0xff, 0x9a, 0x8f), 1));
        p.setBrush(QColor(0xc8, 0x3c, 0x32));
    } else {
        p.setPen(QPen(QColor(0x6a, 0x72, 0x7d), 1));
        p.setBrush(QColor(0, 0, 0, 50));
    }
    // A corner radius of half the height gives fully round ends.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const QPointF m = b.center();
    p.setPen(QPen(s.look == Look::Active ? SymbolHot : c, 1.7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(m.x() - 3, m.y() - 3), QPointF(m.x() + 3, m.y() + 3));
    p.drawLine(QPointF(m.x() - 3, m.y() + 3), QPointF(m.x() + 3, m.y() - 3));
}

// A 7 by 2 px bar crossed by a 2 by 7 px bar, sized for the 10 px volume buttons.
void PlusSymbol(QPainter& p, const QRectF& b, const QColor& c, const State&)
{
    const QPointF m = b.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(m.x() - 3.5, m.y() - 1, 7, 2));
    p.drawRect(QRectF(m.x() - 1, m.y() - 3.5, 2, 7));
}

void MinusSymbol(QPainter& p, const QRectF& b, const QColor& c, const State&)
{
    const QPointF m = b.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(m.x() - 3.5, m.y() - 1, 7, 2));
}

void GridSymbol(QPainter& p, const QRectF& b, const QColor& c, const State&)
{
    const QPointF m = b.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Two 5.5 px squares with a 2 px gap make 13 px on a side, centred on the box.
    const qreal side = 5.5, gap = 2;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRoundedRect(QRectF(m.x() - side - gap / 2 + col * (side + gap),
                                     m.y() - side - gap / 2 + row * (side + gap), side, side),
                              1, 1);
}

// Each set writes one picture per state, named after name and the state's suffix. plate false
// leaves the plate to the symbol.
struct ButtonSet {
    const char* name;
    QRect place;  // on the panel; the picture's size
    qreal radius;
    SymbolFn symbol;
    std::vector<State> states;
    bool plate = true;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-panel-assets OUTDIR\n");
        return 2;
    }
    // The folder must already exist; it is not created.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists()) {
        std::fprintf(stderr, "make-panel-assets: no such directory: %s\n", argv[1]);
        return 2;
    }
    const QImage background = Background();
    // ok only collects failures. Later writes still run, and the exit status turns 1 at the end.
    bool ok = WriteJpeg(background, out.filePath(QStringLiteral("background.jpg")), 92);
    QStringList files{QStringLiteral("background.jpg")};

    // Toggle buttons get the six states without Disable. Page moves get Disable but no checked
    // states.
    const std::vector<State> sixStates{Normal, Active, Down, NormalChecked, ActiveChecked, DownChecked};
    const std::vector<State> pageStates{Normal, Disable, Active, Down};
    const std::vector<ButtonSet> sets{
        {"slideshow", QRect(432, 0, 50, 50), 8, SlideShowSymbol, sixStates},
        {"first", QRect(127, 3, 39, 24), 4, PageSymbol(2, true, false), pageStates},
        {"previous", QRect(173, 3, 38, 24), 4, PageSymbol(1, false, false), pageStates},
        {"next", QRect(219, 3, 37, 24), 4, PageSymbol(1, false, true), pageStates},
        {"last", QRect(261, 3, 38, 24), 4, PageSymbol(2, true, true), pageStates},
        {"sound", QRect(3, 3, 30, 24), 4, SoundSymbol, {Normal, Active, NormalChecked, ActiveChecked}},
        {"close", QRect(355, 4, 37, 15), 7, CloseSymbol, {Normal, Active}, false},
        {"volume-up", QRect(35, 3, 10, 12), 2, PlusSymbol, {Normal, Active}},
        // Drawn at (1, 1) in its 13 x 13 button.
        {"volume-down", QRect(35, 16, 10, 10), 2, MinusSymbol, {Normal, Active}},
        {"thumbview", QRect(18, 32, 24, 24), 4, GridSymbol, sixStates},
    };
    for (const ButtonSet& set : sets)
        for (const State& state : set.states) {
            const QImage picture = Button(background, set.place, state, set.radius, set.symbol, set.plate);
            const QString name = QStringLiteral("%1-%2.jpg").arg(QLatin1String(set.name), QLatin1String(state.suffix));
            // Calling WriteJpeg before && ok means every picture is still written after an earlier
            // failure. Written the other way round, the first failure would skip the rest.
            ok = WriteJpeg(picture, out.filePath(name), 95) && ok;
            files << name;
        }

    // The resource list that embeds them in the panel library, under :/panel/.
    QFile qrc(out.filePath(QStringLiteral("assets.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "make-panel-assets: cannot write %s\n", qPrintable(qrc.fileName()));
        return 1;
    }
    // Each file entry is resolved relative to the .qrc file's folder. With the "/panel" prefix, a
    // picture is found as ":/panel/" followed by its name.
    QByteArray text = "<!DOCTYPE RCC>\n<!-- Written by make-panel-assets. -->\n<RCC version=\"1.0\">\n"
                      "  <qresource prefix=\"/panel\">\n";
    for (const QString& file : files)
        text += "    <file>" + file.toUtf8() + "</file>\n";
    text += "  </qresource>\n</RCC>\n";
    // A write that returns fewer bytes than the text holds counts as a failure.
    ok = qrc.write(text) == text.size() && ok;
    return ok ? 0 : 1;
}
