/*
 * Paints the logo and assembles the splash window from a column of centred labels. splashLogo()
 * draws into a pixmap without needing the window, and the constructor puts the result into one of
 * the labels. The window's fixed size is taken last, from the finished layout, and paintEvent()
 * adds the border.
 */
#include "SplashScreen.h"

#include "ui/rules/Version.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vx {

QPixmap splashLogo()
{
    constexpr int kW = 220;
    constexpr int kH = 96;
    QPixmap pm(kW * 2, kH * 2);
    // The pixmap holds 440 by 192 pixels but is drawn on in 220 by 96 units, which keeps the logo
    // sharp on high-density screens.
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    // A noisy wave goes in on the left, a clean one comes out on the right.
    auto wave = [](double x0, double x1, double y, double amp, double noise) {
        QPainterPath path;
        for (double x = x0; x <= x1; x += 1.0) {
            // One radian per 12 units: each wave is 66 units long and so runs to t = 5.5, a little
            // under one full cycle.
            const double t = (x - x0) / 12.0;
            const double v = std::sin(t) * amp + noise * std::sin(t * 7.3) * std::cos(t * 3.1);
            // Subtracting v makes positive values point up, since y grows downwards.
            if (x == x0)
                path.moveTo(x, y - v);
            else
                path.lineTo(x, y - v);
        }
        return path;
    };
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawPath(wave(4, 70, kH / 2.0, 14, 8));
    p.setPen(QPen(QColor(30, 110, 60), 2.5));
    p.drawPath(wave(150, 216, kH / 2.0, 14, 0));

    p.setPen(QPen(QColor(30, 50, 100), 2));
    p.setBrush(QColor(60, 95, 170));
    // The block spans x 78 to 142, which leaves a gap of 8 units to the wave ends at 70 and 150.
    p.drawRoundedRect(QRectF(78, 14, 64, kH - 28), 8, 8);
    p.setPen(QPen(Qt::white, 2.5));
    // A lowpass response inside the block.
    QPainterPath response;
    response.moveTo(88, 38);
    response.lineTo(110, 38);
    response.cubicTo(120, 38, 122, 66, 132, 70);
    p.drawPath(response);
    return pm;
}

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_product(new QLabel(this))
    , m_version(new QLabel(this))
    , m_logo(new QLabel(this))
    , m_legal(new QLabel(this))
    , m_company(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    // Closing must leave the object alive: StartUp keeps it in a unique_ptr and resets that itself
    // after close().
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 246));
    setPalette(pal);

    m_product->setObjectName(QStringLiteral("ProductLabel"));
    m_product->setText(version::title() + QStringLiteral(" Configuration Utility"));
    QFont big = m_product->font();
    big.setPointSizeF(big.pointSizeF() * 1.7);
    big.setBold(true);
    m_product->setFont(big);

    m_version->setObjectName(QStringLiteral("VersionLabel"));
    m_version->setText(QStringLiteral("Version ") + version::versionText());

    m_logo->setObjectName(QStringLiteral("LogoPicture"));
    m_logo->setPixmap(splashLogo());

    m_legal->setObjectName(QStringLiteral("LegalLabel"));
    m_legal->setText(version::legalCopyright());
    m_company->setObjectName(QStringLiteral("CompanyLabel"));
    m_company->setText(version::companyName());

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(40, 28, 40, 24);
    v->setSpacing(6);
    for (QLabel* l : {m_product, m_version, m_logo, m_legal, m_company}) {
        l->setAlignment(Qt::AlignHCenter);
        v->addWidget(l, 0, Qt::AlignHCenter);
        if (l == m_version || l == m_logo)
            v->addSpacing(12);
    }
    adjustSize();
    // Has to follow the last label, because sizeHint() is measured from the texts, fonts and
    // pixmap set above.
    setFixedSize(sizeHint());
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(QColor(60, 95, 170), 2));
    // A pen 2 units wide straddles its line, so the inset of 1 keeps the whole border inside the
    // window.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

QString SplashScreen::productText() const
{
    return m_product->text();
}

QString SplashScreen::versionText() const
{
    return m_version->text();
}

}  // namespace vx
