#pragma once
// The splash window shown while the program starts: product, version, logo, legal
// notice and company, from the version record.

#include <QWidget>

class QLabel;

namespace vx {

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

    QString productText() const;
    QString versionText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_product;
    QLabel* m_version;
    QLabel* m_logo;
    QLabel* m_legal;
    QLabel* m_company;
};

// The logo: a signal passing through a filter block, painted.
QPixmap splashLogo();

}  // namespace vx
