// Draws the skin's pictures at 1x and 2x and the program's icon, at build
// time, so the skin stays sharp at any scale and needs no binary sources.
//   make_skin_images OUTPUT_FOLDER

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <cmath>
#include <functional>

namespace {

const QColor kRust(0xb3, 0x2a, 0x12);
const QColor kEmber(0xff, 0x8a, 0x2b);
const QColor kBone(0xe8, 0xdc, 0xc0);
const QColor kSoot(0x14, 0x10, 0x0e);
const QColor kIron(0x5a, 0x4e, 0x46);

using Draw = std::function<void(QPainter&, QSizeF)>;

bool Save(const QString& folder, const QString& name, QSize size, const Draw& draw) {
  for (int scale : {1, 2}) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter, QSizeF(size));
    painter.end();
    const QString file = folder + "/" + name + (scale == 2 ? "@2x.png" : ".png");
    // Stored uncompressed here: the resources compress the whole skin.
    if (!image.save(file, "PNG", 100)) return false;
  }
  return true;
}

QPen Stroke(const QColor& color, qreal width) {
  return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

// The check box's square, sunk into the panel, with a blood-red tick when on.
Draw CheckBox(bool on, bool hover) {
  return [=](QPainter& p, QSizeF s) {
    const QRectF box(0.5, 0.5, s.width() - 1, s.height() - 1);
    QLinearGradient well(box.topLeft(), box.bottomLeft());
    well.setColorAt(0, QColor(0x0a, 0x08, 0x07));
    well.setColorAt(1, QColor(0x26, 0x1e, 0x1a));
    p.setPen(Stroke(hover ? kEmber : kIron, 1));
    p.setBrush(well);
    p.drawRect(box);
    if (!on) return;
    QPainterPath tick;
    tick.moveTo(s.width() * 0.22, s.height() * 0.52);
    tick.lineTo(s.width() * 0.43, s.height() * 0.74);
    tick.lineTo(s.width() * 0.80, s.height() * 0.24);
    p.setPen(QPen(hover ? kEmber : QColor(0xe0, 0x3a, 0x1c), 2.2, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  };
}

// Caption-bar glyphs, bone-white on the bar's dark red.
Draw Glyph(const std::function<void(QPainter&, QRectF)>& shape) {
  return [=](QPainter& p, QSizeF s) {
    const QRectF area(3.5, 3.5, s.width() - 7, s.height() - 7);
    p.setPen(Stroke(kBone, 1.4));
    p.setBrush(Qt::NoBrush);
    shape(p, area);
  };
}

void Triangle(QPainter& p, QRectF r, bool up) {
  QPolygonF t;
  const qreal mid = r.center().x();
  if (up) {
    t << QPointF(r.left(), r.bottom() - 1) << QPointF(r.right(), r.bottom() - 1)
      << QPointF(mid, r.top() + 1);
  } else {
    t << QPointF(r.left(), r.top() + 1) << QPointF(r.right(), r.top() + 1)
      << QPointF(mid, r.bottom() - 1);
  }
  p.setBrush(kBone);
  p.drawPolygon(t);
}

// The program's mark: a rusted shield with a burning "M".
void Emblem(QPainter& p, QSizeF s) {
  const qreal w = s.width(), h = s.height();
  QPainterPath shield;
  shield.moveTo(w * 0.08, h * 0.08);
  shield.lineTo(w * 0.92, h * 0.08);
  shield.lineTo(w * 0.92, h * 0.55);
  shield.quadTo(w * 0.92, h * 0.82, w * 0.5, h * 0.96);
  shield.quadTo(w * 0.08, h * 0.82, w * 0.08, h * 0.55);
  shield.closeSubpath();
  QLinearGradient metal(0, 0, 0, h);
  metal.setColorAt(0, QColor(0x8c, 0x24, 0x10));
  metal.setColorAt(1, QColor(0x3a, 0x0c, 0x06));
  p.setPen(QPen(QColor(0x1a, 0x08, 0x04), std::max(1.0, w / 16)));
  p.setBrush(metal);
  p.drawPath(shield);
  QPainterPath letter;
  letter.moveTo(w * 0.26, h * 0.70);
  letter.lineTo(w * 0.26, h * 0.24);
  letter.lineTo(w * 0.50, h * 0.50);
  letter.lineTo(w * 0.74, h * 0.24);
  letter.lineTo(w * 0.74, h * 0.70);
  QLinearGradient fire(0, h * 0.2, 0, h * 0.75);
  fire.setColorAt(0, QColor(0xff, 0xe0, 0x80));
  fire.setColorAt(1, kEmber);
  p.setPen(QPen(QBrush(fire), w * 0.12, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(letter);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  const QSize glyph(16, 14);
  bool ok = true;
  ok &= Save(out, "check_off", {13, 13}, CheckBox(false, false));
  ok &= Save(out, "check_off_hover", {13, 13}, CheckBox(false, true));
  ok &= Save(out, "check_on", {13, 13}, CheckBox(true, false));
  ok &= Save(out, "check_on_hover", {13, 13}, CheckBox(true, true));
  ok &= Save(out, "close", glyph, Glyph([](QPainter& p, QRectF r) {
               r.adjust(1.5, 0.5, -1.5, -0.5);
               p.drawLine(r.topLeft(), r.bottomRight());
               p.drawLine(r.topRight(), r.bottomLeft());
             }));
  ok &= Save(out, "maximize", glyph, Glyph([](QPainter& p, QRectF r) {
               p.drawRect(r);
               p.drawLine(r.topLeft() + QPointF(0, 1), r.topRight() + QPointF(0, 1));
             }));
  ok &= Save(out, "restore", glyph, Glyph([](QPainter& p, QRectF r) {
               p.drawRect(r.adjusted(3, 0, 0, -3));
               p.drawRect(r.adjusted(0, 3, -3, 0));
             }));
  ok &= Save(out, "minimize", glyph, Glyph([](QPainter& p, QRectF r) {
               p.drawLine(QPointF(r.left(), r.bottom()), r.bottomRight());
             }));
  ok &= Save(out, "rollup", glyph, Glyph([](QPainter& p, QRectF r) { Triangle(p, r, true); }));
  ok &= Save(out, "rolldown", glyph, Glyph([](QPainter& p, QRectF r) { Triangle(p, r, false); }));
  ok &= Save(out, "sysmenu", {16, 16}, Emblem);
  // The program's icon: 48 to 256 for the desktop's menus, 16 to 48 and 256
  // for the Windows icon resource.
  for (int size : {16, 32, 48, 128, 256}) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    Emblem(painter, QSizeF(size, size));
    painter.end();
    ok &= icon.save(out + QString("/morvane-%1.png").arg(size));
  }
  return ok ? 0 : 1;
}
