#pragma once
// What the main window shows for a configuration, as plain rules the window applies
// and tests check without widgets: captions, the tab-specific controls, the stage
// lists' items and selection, the Control buttons, the panel-lock text.

#include "config/ConfigurationTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vx {

// Caption of filter type 0..12 in the stage lists; empty for 13 and anything else.
QString filterTypeCaption(int filterType);

// Tab k (1..7) shows configuration k - 1.
QString tabToolTip(int configuration);

// "Panel Lock Setting: Unlock" / "Lock Mode" / "Lock All" for PanelLock 0, 1, 2.
QString panelLockText(int16_t panelLock);

// Hiss filter list items, HissFilterSetting 0..6 in order.
QStringList lowpassFilterItems();

// The controls that depend on which configuration is shown.
struct TabControls {
    bool stageModeGroupVisible = true;
    bool stereoLinkedEnabled = true;
    bool factoryDefaultsVisible = false;
    bool stageListsShown = false;  // configurable tabs: lists; the others: fixed labels
    QString stage1Label;           // text of the fixed-type label when the lists are not shown
    QString stage2Label;
};
TabControls tabControls(int configuration);

// Items of a configurable tab's stage list, in code order. Stage 1 offers
// "2 CH Adaptive" as a thirteenth item unless the configuration is Stereo Linked.
QStringList stageListItems(int stage, int16_t stageMode);
// Item a stage list selects for a filter type: the type's code, or -1 (no item) for an
// unused stage.
int stageListSelection(int16_t filterType);

// The Control buttons: stage 1's is disabled for "Pass Thru"; stage 2's likewise.
bool stageControlEnabled(int16_t filterType);

// The File menu's item for recent file `index` (0 first): "&1 " and the path, an
// ampersand in it doubled so it is shown and not taken for a mnemonic, a path longer
// than kRecentFileTextLength shortened in the middle with "...".
inline constexpr int kRecentFileTextLength = 60;
QString recentFileMenuText(int index, const QString& path);

}  // namespace vx
