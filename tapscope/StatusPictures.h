#pragma once
// The lamp of the "Update Display" frame and the six pictures of "Communication
// Status": "COMconnect1" to "COMconnect5" (data moving along the cable) and "NoCOM".

#include "ReadingCycle.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace vx::tapscope {

QColor LampColour(ReadingCycle::Lamp lamp);
// Picture `number`, 1..6 (6 is "NoCOM").
QPixmap CommPicture(int number);
QString CommPictureName(int number);

class LampWidget : public QWidget {
    Q_OBJECT
public:
    explicit LampWidget(QWidget* parent = nullptr);
    void setLamp(ReadingCycle::Lamp lamp);
    ReadingCycle::Lamp lamp() const { return m_lamp; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReadingCycle::Lamp m_lamp = ReadingCycle::Lamp::Off;
};

}  // namespace vx::tapscope
