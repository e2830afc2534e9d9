#pragma once
// Settings for the main-window tests: a model built from the New settings with a few
// changes, turned into the bytes of a "Last Session.vrx" the harness loads.

#include "config/ConfigurationTable.h"
#include "config/SettingsFile.h"
#include "ui/rules/SignalChainLayout.h"

#include <QByteArray>

#include <functional>
#include <set>
#include <string>

namespace vx::test {

inline Model newModel()
{
    Model m;
    ResetAllConfigurations(m);
    return m;
}

inline ConfigurationTable newTable()
{
    return newModel().table;
}

// A configuration-wide setting, written into both records as the window does.
inline void setWide(Model& m, int configuration, int16_t StageRecord::*field, int value)
{
    m.table.at(configuration, 1).*field = int16_t(value);
    m.table.at(configuration, 2).*field = int16_t(value);
}

// New settings changed by `edit`, normalised as a file read leaves them.
inline QByteArray sessionBytes(const std::function<void(Model&)>& edit)
{
    Model m = newModel();
    edit(m);
    NormaliseAll(m.table);
    return SettingsFileBytes(m);
}

// Names of the shown blocks, as "Limiter upper", "HPF lower (output)".
inline std::set<std::string> shownBlockNames(const SignalChainLayout& l)
{
    std::set<std::string> names;
    for (const ChainBlock& b : l.blocks())
        if (b.shown)
            names.insert(b.caption.toStdString() + (b.row == ChainRow::Upper ? " upper" : " lower")
                         + (b.kind == BlockKind::OutputHpf ? " (output)" : ""));
    return names;
}

}  // namespace vx::test
