/*
 * Paints the link picture and the lamp in code from the values ReadingCycle reports, with no image
 * files. CommPicture draws both devices first and then the cable over them, broken or with a
 * moving packet. LampWidget keeps the last lamp it was given and takes its colour from LampColour
 * when it paints.
 */
#include "StatusPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace vx::tapscope {
namespace {

constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 40;

void drawComputer(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(210, 210, 210));
    p.drawRect(2, 6, 18, 14);
    p.setBrush(QColor(30, 60, 120));
    p.drawRect(4, 8, 14, 10);
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(7, 21, 8, 3);
    p.drawRect(3, 25, 16, 4);
}

void drawUnit(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(60, 60, 66));
    p.drawRect(44, 14, 18, 12);
    p.setBrush(QColor(0, 200, 0));
    p.drawEllipse(QPointF(48, 20), 1.5, 1.5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(52, 18, 7, 4);
}

}  // namespace

QColor LampColour(ReadingCycle::Lamp lamp)
{
    switch (lamp) {
    case ReadingCycle::Lamp::Yellow:
        return {255, 255, 0};
    case ReadingCycle::Lamp::Red:
        return {255, 0, 0};
    case ReadingCycle::Lamp::Green:
        return {0, 255, 0};
    case ReadingCycle::Lamp::Off:
        break;
    }
    // Off and any value outside the enumeration end up here as grey.
    return {96, 96, 96};
}

QString CommPictureName(int number)
{
    return number >= 1 && number <= 5 ? QStringLiteral("COMconnect%1").arg(number) : QStringLiteral("NoCOM");
}

QPixmap CommPicture(int number)
{
    QPixmap pixmap(kPictureWidth, kPictureHeight);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawComputer(p);
    drawUnit(p);
    const bool connected = number >= 1 && number <= 5;
    // The cable from the computer's back to the unit.
    QPainterPath cable;
    // The ends touch the computer's right edge (2 + 18 = 20) and the middle of the unit's left
    // edge (44, 14 + 6 = 20), so moving either drawing means moving these points.
    cable.moveTo(20, 14);
    cable.cubicTo(30, 4, 36, 32, 44, 20);
    // drawUnit leaves a grey brush set, which would fill the area under the curve.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    if (connected) {
        p.drawPath(cable);
        // One bright packet travelling along the cable, a fifth further at each tick.
        const QPointF at = cable.pointAtPercent((number - 0.5) / 5.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 0));
        p.drawEllipse(at, 3.5, 3.5);
    } else {
        p.setPen(QPen(QColor(20, 20, 20), 2, Qt::DashLine));
        p.drawPath(cable);
        p.setPen(QPen(QColor(220, 0, 0), 3));
        p.drawLine(QPointF(27, 12), QPointF(37, 24));
        p.drawLine(QPointF(37, 12), QPointF(27, 24));
    }
    return pixmap;
}

LampWidget::LampWidget(QWidget* parent) : QWidget(parent)
{
    setFixedSize(22, 22);
}

void LampWidget::setLamp(ReadingCycle::Lamp lamp)
{
    if (lamp == m_lamp)
        return;
    m_lamp = lamp;
    // This only queues a paint event, so several changes before it runs show just the last lamp.
    update();
}

void LampWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = LampColour(m_lamp);
    // The centre lies up and left of the circle's middle (11, 11), which puts the highlight there.
    QRadialGradient glow(QPointF(8, 8), 12);
    glow.setColorAt(0, colour.lighter(160));
    glow.setColorAt(1, colour.darker(130));
    p.setBrush(glow);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.drawEllipse(QRectF(2, 2, 18, 18));
}

}  // namespace vx::tapscope
