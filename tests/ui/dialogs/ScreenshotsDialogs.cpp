// Takes the pictures of the stage dialogs that the README shows: each dialog is
// created on the display (Xvfb under scripts/screenshots.sh), brought into a state
// worth showing, and saved as a PNG into the folder given as the argument.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/tests/screenshots_dialogs docs/screenshots

#include "ui/dialogs/AdaptiveFilterDialog.h"
#include "ui/dialogs/GraphicEqualizerDialog.h"
#include "ui/dialogs/TapSplitDialog.h"
#include "ui/dialogs/SpectralEqualizerDialog.h"
#include "ui/dialogs/FixedFilterDialog.h"
#include "ui/dialogs/ResponsePlot.h"
#include "ui/dialogs/SpectralDropDialog.h"
#include "ui/dialogs/TypedValueEdit.h"
#include "ui/dialogs/ValueScrollBar.h"

#include "config/ConfigurationTable.h"
#include "config/Operator.h"
#include "tests/support/ScriptedOperator.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

vx::Model& stageModel(vx::Model& model, int configuration, int stage, int16_t type, int16_t stageMode = 0)
{
    vx::ResetAllConfigurations(model);
    for (int s = 1; s <= 2; ++s)
        model.table.at(configuration, s).StageMode = stageMode;
    model.table.at(configuration, stage).FilterType = type;
    vx::NormaliseStage(model.table, configuration, 1);
    vx::NormaliseStage(model.table, configuration, 2);
    vx::ApplyTypeDefaults(model.table, configuration, stage);
    model.settings.CurrentConfiguration = static_cast<int16_t>(configuration);
    model.settings.CurrentStage = static_cast<int16_t>(stage);
    return model;
}

bool save(QWidget* w, const QDir& dir, const char* name)
{
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    QApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "screenshots_dialogs: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    w->hide();
    return true;
}

// The pointer over a widget, as the mouse puts it there.
void pointAt(QWidget* w, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

}  // namespace

int main(int argc, char** argv)
{
    // The plots' axis choice goes to a config folder of the driver's own, never the user's.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_dialogs OUTPUT_FOLDER\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "screenshots_dialogs: cannot create %s\n", argv[1]);
        return 1;
    }
    vx::test::ScriptedOperator op(vx::test::ScriptedOperator::Mode::Silent);  // no questions while taking pictures
    bool ok = true;
    vx::Model model;

    {
        stageModel(model, 3, 1, vx::kBandpass);
        vx::BandpassDialog d(model, op, QStringLiteral(" Stage 1"));
        ok &= save(&d, dir, "dialog-bandpass.png");
    }
    {
        // The stored lowpass (2500 Hz, a short window) faint behind the edited one
        // (1500 Hz, a longer window, more attenuation), the pointer on the plot.
        stageModel(model, 3, 1, vx::kLowpass);
        vx::StageRecord& r = model.table.at(3, 1);
        r.Frequency1 = 2500;
        r.WindowHalfLength = 40;
        r.Attenuation = 50;
        vx::LowpassDialog d(model, op, QStringLiteral(" Stage 1"));
        d.plot()->chooseFrequencyScale(vx::FrequencyScale::Logarithmic);
        d.scrollBar("HScroll1")->setShownValue(1500);
        d.scrollBar("HScroll2")->setShownValue(150);
        d.scrollBar("HScroll3")->setShownValue(80);
        d.show();
        (void)QTest::qWaitForWindowExposed(&d);
        QWidget* canvas = d.plot()->magnitudeCanvas();
        const vx::ResponseAxes axes = d.plot()->magnitudeAxes();
        pointAt(canvas, QPointF(axes.xForHz(2000.0), axes.yForDb(-30.0)));
        ok &= save(&d, dir, "dialog-lowpass-stored-behind.png");
    }
    {
        // The group delay and the impulse response under the magnitude.
        stageModel(model, 3, 1, vx::kBandpass);
        vx::BandpassDialog d(model, op, QStringLiteral(" Stage 1"));
        d.scrollBar("HScroll2")->setShownValue(200);
        d.plot()->showGroupDelay(true);
        d.plot()->showImpulse(true);
        ok &= save(&d, dir, "dialog-bandpass-delay-impulse.png");
    }
    {
        stageModel(model, 3, 1, vx::kNotch);
        vx::NotchDialog d(model, op, QStringLiteral(" Stage 1"));
        d.scrollBar("HScroll2")->setShownValue(120);
        d.scrollBar("HScroll1")->setShownValue(1200);
        ok &= save(&d, dir, "dialog-notch.png");
    }
    {
        stageModel(model, 4, 1, vx::kComb);
        vx::CombDialog d(model, op, QStringLiteral(" Stage 1"));
        d.scrollBar("HScroll1")->setShownValue(12000);  // 120.00 Hz
        ok &= save(&d, dir, "dialog-comb.png");
    }
    {
        stageModel(model, 3, 1, vx::kGraphicEq);
        const int shape[vx::kEqBandCount] = {12, 8, 4, 2, 0, 0, 1, 3, 6, 9, 12, 14, 15, 14, 12, 9, 6, 10, 18, 30};
        for (int i = 0; i < vx::kEqBandCount; ++i)
            model.table.at(3, 1).EqBandAttenuation[i] = static_cast<int16_t>(shape[i]);
        vx::GraphicEqualizerDialog d(model, op, QStringLiteral(" Stage 1"));
        ok &= save(&d, dir, "dialog-20band.png");
    }
    {
        stageModel(model, 5, 1, vx::kSpectralEq);
        for (int i = 0; i < vx::kSpectralPointCount; ++i)
            model.table.at(5, 1).SpectralEqCurve[i] = i < 40 ? -2.0f : -2.0f - (i - 40) * 0.3f;
        vx::SpectralEqualizerDialog d(model, op, QStringLiteral(" Stage 1"));
        d.show();
        (void)QTest::qWaitForWindowExposed(&d);
        vx::SpectralDrawingArea* area = d.drawingArea();
        d.button(vx::SpectralCurveEditor::NewButton)->click();
        QTest::mouseClick(area, Qt::LeftButton, {}, area->positionOf(0, -6.0));
        QTest::mouseClick(area, Qt::LeftButton, {}, area->positionOf(25, -1.0));
        QTest::mouseClick(area, Qt::LeftButton, {}, area->positionOf(48, -9.0));
        QTest::mouseClick(area, Qt::LeftButton, {}, area->positionOf(70, -4.0));
        QTest::mouseMove(area, area->positionOf(86, -18.0));
        ok &= save(&d, dir, "dialog-spectral-drawing.png");
    }
    {
        stageModel(model, 0, 1, vx::kOneChannelAdaptive, 1);
        model.table.at(0, 1).StageTaps = 2600;
        model.table.at(0, 2).StageTaps = 1000;
        vx::TapSplitDialog d(model, op);
        ok &= save(&d, dir, "dialog-tap-distribution.png");
    }
    {
        stageModel(model, 1, 1, vx::kTwoChannelAdaptive, 1);
        vx::TwoChannelAdaptiveDialog d(model, op, QStringLiteral(" Stage 1"));
        ok &= save(&d, dir, "dialog-2ch-adaptive.png");
    }
    {
        vx::SpectralDropDialog d;
        ok &= save(&d, dir, "dialog-spectral-drop.png");
    }
    {
        // From the keyboard: 1000 typed beside the cutoff and taken, then Tab on to
        // the slope bar, which shows its focus frame (a bar that moved would empty
        // the typed field); taken with the window frame
        // (title bar and its buttons) as the window manager draws it.
        stageModel(model, 3, 1, vx::kLowpass);
        vx::LowpassDialog d(model, op, QStringLiteral(" Stage 1"));
        d.show();
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d);
        vx::TypedValueEdit* cutoff = d.typedField(0);
        cutoff->setFocus();
        QTest::keyClicks(cutoff, QStringLiteral("1000"));
        QTest::keyClick(cutoff, Qt::Key_Return);
        QTest::keyClick(cutoff, Qt::Key_Tab);
        QApplication::processEvents();
        QTest::qWait(300);
        const QRect frame = d.frameGeometry();
        const QString path = dir.filePath(QStringLiteral("dialog-keyboard-typed.png"));
        const QPixmap shot = d.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (!shot.save(path)) {
            std::fprintf(stderr, "screenshots_dialogs: cannot write %s\n", qPrintable(path));
            ok = false;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        d.hide();
    }
    return ok ? 0 : 1;
}
