/*
 * Supplies the main window's texts and the state of its controls from configuration, stage and
 * filter codes. Captions come from fixed tables indexed by code, and the tab labels and stage
 * lists are built from the same caption lookup, so the wording agrees. The functions keep no state
 * and can be called in any order.
 */
#include "MainWindowRules.h"

#include <array>

namespace vx {

namespace {

// The lists hold the types in code order, so item index and code are the same number.
constexpr std::array<const char*, 13> kFilterTypeCaptions{
    "1 CH Adaptive", "Lowpass",    "Highpass", "Bandpass",      "Bandstop",  "Comb",         "Notch",
    "Slot",          "20-Band EQ", "Spectral EQ", "Imported File", "Pass Thru", "2 CH Adaptive",
};

// Indexed by configuration number, so the order must match the cases in tabControls.
constexpr std::array<const char*, kConfigurationCount> kTabToolTips{
    "1 Channel Adaptive Filter", "2 Channel Adaptive Filter", "1 CH Stereo",
    "Configurable Filter A",     "Configurable Filter B",     "Configurable Filter C",
    "Configurable Filter D",
};

constexpr std::array<const char*, 3> kPanelLockTexts{
    "Panel Lock Setting: Unlock",
    "Panel Lock Setting: Lock Mode",
    "Panel Lock Setting: Lock All",
};

constexpr std::array<const char*, 7> kLowpassItems{
    "No Lowpass Filter", "2500 Hz Cutoff", "3200 Hz Cutoff", "3500 Hz Cutoff",
    "3900 Hz Cutoff",    "4500 Hz Cutoff", "5000 Hz Cutoff",
};

}  // namespace

QString filterTypeCaption(int filterType)
{
    // Codes without a caption, such as one for an unused stage, give an empty string and no read
    // past the table.
    if (filterType < 0 || filterType >= int(kFilterTypeCaptions.size()))
        return {};
    return QString::fromLatin1(kFilterTypeCaptions[filterType]);
}

QString tabToolTip(int configuration)
{
    if (configuration < 0 || configuration >= kConfigurationCount)
        return {};
    return QString::fromLatin1(kTabToolTips[configuration]);
}

QString panelLockText(int16_t panelLock)
{
    // The model keeps PanelLock in 0..2; anything else reads as unlocked rather than
    // showing a stale text.
    if (panelLock < 0 || panelLock > 2)
        panelLock = 0;
    return QString::fromLatin1(kPanelLockTexts[panelLock]);
}

QStringList lowpassFilterItems()
{
    QStringList items;
    for (const char* item : kLowpassItems)
        items << QString::fromLatin1(item);
    return items;
}

TabControls tabControls(int configuration)
{
    // Each case changes only what departs from the defaults of TabControls.
    TabControls c;
    const QString one = filterTypeCaption(kOneChannelAdaptive);
    switch (configuration) {
    case 0:
        c.stereoLinkedEnabled = false;
        c.factoryDefaultsVisible = true;
        c.stage1Label = one;
        c.stage2Label = one;
        break;
    case 1:
        c.stereoLinkedEnabled = false;
        c.factoryDefaultsVisible = true;
        c.stage1Label = filterTypeCaption(kTwoChannelAdaptive);
        c.stage2Label = one;
        break;
    case 2:
        c.stageModeGroupVisible = false;
        c.stereoLinkedEnabled = false;
        c.factoryDefaultsVisible = true;
        c.stage1Label = one;
        c.stage2Label = one;
        break;
    // Every configuration but 0, 1 and 2 lands here, including a number out of range; these tabs
    // show stage lists in place of fixed labels.
    default:
        c.stageListsShown = true;
        break;
    }
    return c;
}

QStringList stageListItems(int stage, int16_t stageMode)
{
    QStringList items;
    for (int code = kOneChannelAdaptive; code <= kPassThru; ++code)
        items << filterTypeCaption(code);
    // The two-channel type is offered for stage 1 only, and not in stage mode 2. It goes last, so
    // leaving it out doesn't shift the index of any other type, and stageListSelection can use the
    // code as an index.
    if (stage == 1 && stageMode != 2)
        items << filterTypeCaption(kTwoChannelAdaptive);
    return items;
}

int stageListSelection(int16_t filterType)
{
    // In Qt's item lists an index of -1 means that nothing is selected.
    return filterType == kStageNotUsed ? -1 : filterType;
}

bool stageControlEnabled(int16_t filterType)
{
    return filterType != kPassThru;
}

QString recentFileMenuText(int index, const QString& path)
{
    QString shown = path;
    if (shown.size() > kRecentFileTextLength) {
        // The start (where the file lives) and the end (its name) say the most.
        const int tail = kRecentFileTextLength / 2;
        // The 3 makes room for the dots, so a shortened path is exactly the limit: for a limit of
        // 60, 27 + 3 + 30 characters.
        const int head = kRecentFileTextLength - tail - 3;
        shown = shown.left(head) + QStringLiteral("...") + shown.right(tail);
    }
    // Qt takes a single & in a menu text as a shortcut mark, so those in the path are doubled.
    // Doing this after the shortening keeps a pair from being cut in two and leaves the extra
    // characters out of the length.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The & in front of the number makes its first digit the shortcut; index 0 shows as 1.
    return QStringLiteral("&%1 ").arg(index + 1) + shown;
}

}  // namespace vx
