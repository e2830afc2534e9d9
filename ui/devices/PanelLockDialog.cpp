/*
 * Edits the panel lock settings on a copy, m_working, and leaves the session's settings alone
 * until the dialog closes. Radio buttons write to the copy directly; dragged, typed and retrieved
 * levels go through the scroll bars to levelChanged(). Each way of closing notes its reason in
 * m_closing and ends in done(), where that reason, together with whether the copy differs, decides
 * between saving, asking and discarding. A close requested while retrieve() is talking to the unit
 * is held and carried out after the read.
 */
#include "PanelLockDialog.h"

#include "TransferSession.h"
#include "link/DeviceCommands.h"
#include "ui/dialogs/TypedValueEdit.h"
#include "ui/dialogs/ValueScrollBar.h"
#include "ui/rules/TypedValueRules.h"
#include "ui/rules/CloseRules.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

namespace {
// Shared by the scroll bars and the typed fields, so both accept the same range of level codes.
// Change them here and not in one of the two places.
constexpr int kLowestLevel = 128;
constexpr int kHighestLevel = 255;
constexpr int kLevelLargeStep = 10;
}  // namespace

PanelLockDialog::PanelLockDialog(const DeviceWindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context),
      m_working(PanelLockOf(context.model.settings))
{
    setObjectName(QStringLiteral("ctlPanel"));
    setWindowTitle(QStringLiteral("Vorantix IV Panel Lock Settings"));
    setModal(true);

    auto* note = new QLabel(QStringLiteral(
        "These controls configure the panel lock settings to be programmed into the Vorantix along with the "
        "filter settings.  To control the panel lock settings independently use the Utilities option within "
        "the File menu of the main Configuration Software window."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* lockFrame = new QGroupBox(QStringLiteral("Panel Locked Mode"));
    auto* lockLayout = new QVBoxLayout(lockFrame);
    auto* lockGroup = new QButtonGroup(this);
    // The button id is the loop index and is stored as PanelLock unchanged, so the order of the
    // captions must match the meaning of the stored values.
    for (int i = 0; i < int(m_lockOptions.size()); ++i) {
        m_lockOptions[i] = new QRadioButton(LockOptionCaption(i), lockFrame);
        m_lockOptions[i]->setObjectName(QStringLiteral("LockOption%1").arg(i));
        lockGroup->addButton(m_lockOptions[i], i);
        lockLayout->addWidget(m_lockOptions[i]);
    }
    lockLayout->addStretch();
    // idClicked comes from a click and not from setChecked(), so loading the dialog does not reach
    // lockChosen(); that is why the constructor calls applyEnabling() itself.
    connect(lockGroup, &QButtonGroup::idClicked, this, &PanelLockDialog::lockChosen);

    m_modeFrame = new QGroupBox(QStringLiteral("Mode Switch Setting"));
    auto* modeLayout = new QVBoxLayout(m_modeFrame);
    auto* modeGroup = new QButtonGroup(this);
    for (int i = 0; i < int(m_modeOptions.size()); ++i) {
        m_modeOptions[i] = new QRadioButton(ModeOptionCaption(i), m_modeFrame);
        m_modeOptions[i]->setObjectName(QStringLiteral("ModeOption%1").arg(i));
        modeGroup->addButton(m_modeOptions[i], i);
        modeLayout->addWidget(m_modeOptions[i]);
    }
    // As with the lock options, the id 0 to 7 is the stored value. Nothing else depends on the
    // mode, so there is no enabling to refresh.
    connect(modeGroup, &QButtonGroup::idClicked, this, [this](int i) { m_working.ModeSwitch = int16_t(i); });

    auto* levelFrame = new QGroupBox(QStringLiteral("Level Controls"));
    auto* levelLayout = new QGridLayout(levelFrame);
    levelLayout->setHorizontalSpacing(18);
    m_leftInput = new QLabel(QStringLiteral("Left (Primary)"));
    m_leftInput->setObjectName(QStringLiteral("LeftInputLabel"));
    m_rightInput = new QLabel(QStringLiteral("Right (Reference)"));
    m_rightInput->setObjectName(QStringLiteral("RightInputLabel"));
    auto makeScroll = [](const QString& name) {
        // 255 at the top: arrows, trough clicks and keys move the value the way the
        // handle goes.
        auto* s = new ValueScrollBar(Qt::Vertical, true);
        s->setObjectName(name);
        s->setValueRange(kLowestLevel, kHighestLevel);
        s->setSteps(1, kLevelLargeStep);
        s->setMinimumHeight(140);
        return s;
    };
    m_leftScroll = makeScroll(QStringLiteral("LeftLevelScroll"));
    m_rightScroll = makeScroll(QStringLiteral("RightLevelScroll"));
    m_leftValue = new QLabel;
    m_leftValue->setObjectName(QStringLiteral("LeftLevelLabel"));
    m_rightValue = new QLabel;
    m_rightValue->setObjectName(QStringLiteral("RightLevelLabel"));
    for (QLabel* l : {m_leftInput, m_rightInput, m_leftValue, m_rightValue})
        l->setAlignment(Qt::AlignCenter);
    // Sized for a long sample readout plus two blanks, so the columns do not shift as the text
    // changes with the handle.
    m_leftValue->setMinimumWidth(m_leftValue->fontMetrics().horizontalAdvance(QStringLiteral("-31.5 dB  ")));
    m_rightValue->setMinimumWidth(m_leftValue->minimumWidth());
    m_retrieve = new QPushButton(QStringLiteral("&Retrieve  Level Settings"));
    m_retrieve->setObjectName(QStringLiteral("RetrieveButton"));
    m_retrieve->setAutoDefault(false);
    levelLayout->addWidget(m_leftInput, 0, 0);
    levelLayout->addWidget(m_rightInput, 0, 1);
    levelLayout->addWidget(m_leftScroll, 1, 0, Qt::AlignHCenter);
    levelLayout->addWidget(m_rightScroll, 1, 1, Qt::AlignHCenter);
    levelLayout->addWidget(m_leftValue, 2, 0);
    levelLayout->addWidget(m_rightValue, 2, 1);
    // The typed levels, in dB as the readouts show them.
    for (int k = 0; k < 2; ++k) {
        ValueScrollBar* bar = k == 0 ? m_leftScroll : m_rightScroll;
        QLabel* readout = k == 0 ? m_leftValue : m_rightValue;
        // Each field gets two functions: one takes typed text and returns the refusal, the other
        // supplies the text that matches the present readout. Both capture pointers by value,
        // since bar and readout are locals of this loop.
        m_typed[k] = new TypedValueEdit(
            QLatin1String(k == 0 ? "LeftLevelTyped" : "RightLevelTyped"),
            [bar](const QString& text) {
                TypedValueField f;
                f.minimum = kLowestLevel;
                f.maximum = kHighestLevel;
                f.decimals = 1;
                f.unit = QStringLiteral("dB");
                // Matches typed dB against the readouts themselves instead of a second formula.
                // Dropping three characters removes the unit: "-31.5 dB" becomes "-31.5" and then
                // -31.5.
                f.readoutAt = [](int code) { return LevelReadout(code).chopped(3).toDouble(); };
                const TypedValue typed = readTypedValue(text, f);
                // A refused entry has no position and leaves the bar where it is. An accepted one
                // only moves the bar; m_working follows through levelChanged(), as for a drag.
                if (typed.position)
                    bar->setShownValue(*typed.position);
                return typed.refusal;
            },
            [readout] { return readout->text().chopped(3); });
        m_typed[k]->follow(bar);
        levelLayout->addWidget(m_typed[k], 3, k, Qt::AlignHCenter);
    }
    levelLayout->addWidget(m_retrieve, 4, 0, 1, 2);
    connect(m_leftScroll, &ValueScrollBar::shownValueChanged, this, [this](int v) { levelChanged(0, v); });
    connect(m_rightScroll, &ValueScrollBar::shownValueChanged, this, [this](int v) { levelChanged(1, v); });
    connect(m_retrieve, &QPushButton::clicked, this, &PanelLockDialog::retrieve);

    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this]() {
        // Set before accept(), because accept() calls done() straight away and done() reads it.
        // The Cancel handler below keeps the same order.
        m_closing = PanelLockClose::Ok;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this]() {
        m_closing = PanelLockClose::Cancel;
        reject();
    });

    auto* frames = new QHBoxLayout;
    frames->addWidget(lockFrame);
    frames->addWidget(m_modeFrame);
    frames->addWidget(levelFrame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(frames);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A wrapping label would otherwise ask for a width of its own and could stretch the fixed-size
    // dialog; the frames must be filled before their hint is read.
    note->setMaximumWidth(frames->sizeHint().width());

    // Load: the working copy onto the controls; the lock option's rule sets the enabling.
    m_loading = true;
    // While m_loading is set, levelChanged() refreshes the readout but does not write to
    // m_working, so filling the controls cannot count as a change by the operator.
    m_leftScroll->setShownValue(m_working.InputLevel[0]);
    m_rightScroll->setShownValue(m_working.InputLevel[1]);
    // Set directly, so the first readouts do not depend on the bars reporting a change.
    m_leftValue->setText(LevelReadout(m_working.InputLevel[0]));
    m_rightValue->setText(LevelReadout(m_working.InputLevel[1]));
    // A stored mode outside 0 to 7 checks no button and stays in the copy until the operator picks
    // one.
    if (m_working.ModeSwitch >= 0 && m_working.ModeSwitch < int(m_modeOptions.size()))
        m_modeOptions[m_working.ModeSwitch]->setChecked(true);
    // Limited so that the index is valid and one option is checked: -1 selects option 0, and 5
    // selects option 2. Only the button is limited, the copy keeps its value.
    const int lock = qBound(0, int(m_working.PanelLock), int(m_lockOptions.size()) - 1);
    m_lockOptions[lock]->setChecked(true);
    m_loading = false;
    applyEnabling();
}

void PanelLockDialog::lockChosen(int lock)
{
    m_working.PanelLock = int16_t(lock);
    applyEnabling();
}

// Called after each change of PanelLock. The level values are hidden and not just greyed when they
// do not apply, which is why they have a flag apart from the controls.
void PanelLockDialog::applyEnabling()
{
    const PanelLockEnabling e = PanelLockEnablingFor(m_working.PanelLock);
    m_modeFrame->setEnabled(e.modeOptions);
    for (QWidget* w : std::initializer_list<QWidget*>{m_leftScroll, m_rightScroll, m_leftInput, m_rightInput,
                                                      m_retrieve, m_typed[0], m_typed[1]})
        w->setEnabled(e.levelControls);
    m_leftValue->setVisible(e.levelValuesShown);
    m_rightValue->setVisible(e.levelValuesShown);
}

void PanelLockDialog::levelChanged(int index, int value)
{
    (index == 0 ? m_leftValue : m_rightValue)->setText(LevelReadout(value));
    if (!m_loading)
        m_working.InputLevel[index] = int16_t(value);
}

// Reads into a local array, so a failed read leaves bars and copy as they were. On success the
// bars are moved and levelChanged() puts the values into m_working, so they count as edits when
// the dialog closes.
void PanelLockDialog::retrieve()
{
    // A close asked for while the read runs waits for it (closeEvent, done).
    m_retrieving = true;
    setEnabled(false);
    std::array<int16_t, 2> levels = m_working.InputLevel;
    bool read = false;
    {
        // The three objects end in reverse order: the session closes the port first, then the
        // pointer is restored, and the operation scope goes last.
        DeviceOperationScope running(m_context);
        PointerScope hourglass;
        // The session goes at the end of the command, so the port is free again.
        TransferSession session(m_context);
        read = RetrieveLevelSettings(session.link(), m_context.op, levels);
    }
    if (read) {
        m_leftScroll->setShownValue(levels[0]);
        m_rightScroll->setShownValue(levels[1]);
    }
    setEnabled(true);
    // Must be false before the held close is carried out, or done() would hold it again and the
    // dialog would stay open.
    m_retrieving = false;
    if (m_pendingClose) {
        // The close the operator asked for during the read, with the levels read.
        m_pendingClose = false;
        m_closing = m_pendingHow;
        done(m_pendingResult);
    }
}

// The reason is noted before the base class turns the event into reject() and so into done().
void PanelLockDialog::closeEvent(QCloseEvent* event)
{
    // Qt sends the close box to reject() as it does Escape; the close box saves.
    m_closing = PanelLockClose::CloseBox;
    if (m_retrieving) {
        // Closed during Retrieve: the dialog closes once the read has ended.
        event->ignore();
        holdClose(QDialog::Rejected);
        return;
    }
    QDialog::closeEvent(event);
}

void PanelLockDialog::keyPressEvent(QKeyEvent* event)
{
    // The base class answers Escape with reject(). Without this note m_closing would still read
    // CloseBox, and Escape would be handled as the close box.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        m_closing = PanelLockClose::Escape;
    QDialog::keyPressEvent(event);
}

// A later request during the same read replaces the earlier one, its reason and result together.
void PanelLockDialog::holdClose(int result)
{
    m_pendingClose = true;
    m_pendingHow = m_closing;
    m_pendingResult = result;
}

// The one place where the copy can reach the session's settings. In the asking case a "no" skips
// the store, but the dialog still closes.
void PanelLockDialog::done(int result)
{
    if (m_retrieving) {
        holdClose(result);
        return;
    }
    m_closedBy = m_closing;
    ProgramSettings& session = m_context.model.settings;
    switch (PanelLockCloseActionFor(m_closing, PanelLockDiffers(m_working, session))) {
    case PanelLockCloseAction::Save:
        StorePanelLock(m_working, session);
        break;
    case PanelLockCloseAction::AskToSave:
        if (askToSaveChanges(m_context.op))
            StorePanelLock(m_working, session);
        break;
    case PanelLockCloseAction::Discard:
        break;
    }
    // Back to the default, so a later close that names no reason is treated as the close box and
    // not as the previous button.
    m_closing = PanelLockClose::CloseBox;
    QDialog::done(result);
}

}  // namespace vx
