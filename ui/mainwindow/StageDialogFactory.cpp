/*
 * Turns a stage record's filter type into the action behind its control button and carries it out.
 * openStageControl makes the stage current, sorts the type with stageOpenKind and then runs a
 * dialog, shows a message, imports a file or does nothing. The current stage must be set first,
 * because createStageDialog finds its record through the settings and takes no stage argument.
 */
#include "StageDialogFactory.h"

#include "design/CoefGen.h"
#include "ui/dialogs/AdaptiveFilterDialog.h"
#include "ui/dialogs/GraphicEqualizerDialog.h"
#include "ui/dialogs/SpectralEqualizerDialog.h"
#include "ui/dialogs/FixedFilterDialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace vx {

namespace {

// The leading space lets the suffix be appended directly, as in "Pass Thru Stage 2".
QString suffixForStage(int stage)
{
    return QStringLiteral(" Stage %1").arg(stage);
}

// Sizes the widget to its contents before reading its geometry, since a dialog not yet shown has
// no final size. In an available area of 1920 x 1040 at the origin, a 600 x 400 dialog lands at
// (660, 320). With no screen at all the position is left alone.
void centreOnScreen(QWidget& w)
{
    w.adjustSize();
    QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = w.frameGeometry();
    frame.moveCenter(area.center());
    w.move(frame.topLeft());
}

}  // namespace

// The switch must come before the range test: the import type (10) and pass-through (11) lie
// between the two adaptive types (0 and 12) and would otherwise count as dialogs. Values outside
// the range, negative ones included, give Nothing.
StageOpenKind stageOpenKind(int16_t filterType)
{
    switch (filterType) {
    case kImportedFile: return StageOpenKind::ImportFile;
    case kPassThru: return StageOpenKind::PassThruMessage;
    case kStageNotUsed: return StageOpenKind::Nothing;
    default: break;
    }
    if (filterType >= kOneChannelAdaptive && filterType <= kTwoChannelAdaptive)
        return StageOpenKind::Dialog;
    return StageOpenKind::Nothing;
}

QString stageDialogCaption(int16_t filterType)
{
    switch (filterType) {
    case kOneChannelAdaptive: return QStringLiteral("1-Channel Adaptive");
    case kLowpass: return QStringLiteral("Lowpass");
    case kHighpass: return QStringLiteral("Highpass");
    case kBandpass: return QStringLiteral("Bandpass");
    case kBandstop: return QStringLiteral("Bandstop");
    case kComb: return QStringLiteral("Comb");
    case kNotch: return QStringLiteral("Notch");
    case kSlot: return QStringLiteral("Slot");
    case kGraphicEq: return QStringLiteral("20-Band Graphic Equalizer");
    case kSpectralEq: return QStringLiteral("Spectral Graphic Equalizer");
    case kTwoChannelAdaptive: return QStringLiteral("2-Channel Adaptive");
    default: return {};
    }
}

// The type is read from the record that the settings mark as current, so CurrentConfiguration and
// CurrentStage must be set before the call. The caller owns the returned dialog, even when it also
// has a parent.
std::unique_ptr<QDialog> createStageDialog(Model& model, Operator& op, const QString& suffix,
                                           QWidget* parent)
{
    const int16_t type = model.table.at(model.settings.CurrentConfiguration, model.settings.CurrentStage).FilterType;
    switch (type) {
    case kOneChannelAdaptive: return std::make_unique<OneChannelAdaptiveDialog>(model, op, suffix, parent);
    case kTwoChannelAdaptive: return std::make_unique<TwoChannelAdaptiveDialog>(model, op, suffix, parent);
    case kGraphicEq: return std::make_unique<GraphicEqualizerDialog>(model, op, suffix, parent);
    case kSpectralEq: return std::make_unique<SpectralEqualizerDialog>(model, op, suffix, parent);
    default: break;
    }
    if (fixedFilterSpec(type))  // lowpass .. slot: one dialog driven by its type's row
        return std::make_unique<FixedFilterDialog>(type, model, op, suffix, parent);
    return nullptr;
}

void openStageControl(Model& model, Operator& op, int stage, QWidget* parent)
{
    // This stays set after the call returns, also when nothing is opened.
    model.settings.CurrentStage = int16_t(stage);
    const int configuration = model.settings.CurrentConfiguration;
    const QString suffix = suffixForStage(stage);
    StageRecord& record = model.table.at(configuration, stage);

    switch (stageOpenKind(record.FilterType)) {
    case StageOpenKind::Dialog: {
        std::unique_ptr<QDialog> dialog = createStageDialog(model, op, suffix, parent);
        // Guards against a type that stageOpenKind counts as a dialog but createStageDialog has no
        // class for.
        if (!dialog)
            return;
        dialog->setModal(true);
        centreOnScreen(*dialog);
        // Blocks until the dialog closes; the unique_ptr then destroys it, so each opening starts
        // with a fresh dialog and none pile up under the parent.
        dialog->exec();
        return;
    }
    case StageOpenKind::PassThruMessage:
        op.message(QString::fromLatin1(kPassThruText), QString::fromLatin1(kPassThruTitle) + suffix, Icon::None,
                   Buttons::Ok);
        return;
    case StageOpenKind::ImportFile: {
        // The dialog is shared with Open and Save As: it starts at the imported file's
        // name and afterwards offers the settings file it showed before.
        const QString heldName = op.fileDialogName();
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Open;
        request.filter = QString::fromLatin1(kImportFileFilter);
        request.initialName = record.ImportFileName;
        const QString chosen = op.chooseFile(request);
        // An empty name means the operator cancelled. Only the import is skipped then; the held
        // name is put back in both cases.
        if (!chosen.isEmpty())
            ImportCoefFile(model.table, configuration, stage, chosen, op);
        op.setFileDialogName(heldName);
        return;
    }
    case StageOpenKind::Nothing:
        return;
    }
}

}  // namespace vx
