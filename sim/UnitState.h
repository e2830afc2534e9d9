// What the unit holds across power cycles, and its files in the --state directory:
//   filter.bin    the last accepted coefficient image, byte for byte as received
//   firmware.bin  the last installed firmware image
//   unit.json     lock settings, panel, running configuration, firmware version
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace vx::sim {

// Mode-switch position 0..7 <-> wire code.
int modeSwitchCode(int position);     // positions outside 0..6 give 12
int modeSwitchPosition(int code);     // codes not in the table give 7

struct UnitState {
    // Lock settings as last stored with "?PLS" (lock 0..2 as sent, raw bytes kept).
    int lock = 0;
    int storedModeSwitch = 4;
    int storedLeftLevel = 191;
    int storedRightLevel = 191;
    // The front panel itself (from the command line, not persisted as a setting).
    int panelModeSwitch = 4;
    int panelLeftLevel = 191;
    int panelRightLevel = 191;

    QString firmwareVersion = QStringLiteral("0001.0003"); // long form
    bool shortVersionForm = false;                          // report "??.??"
    QByteArray filterImage;
    QByteArray firmwareImage;

    // What "?PLR" reports: a locked item reports its stored value, an unlocked one the panel.
    int effectiveLock() const { return lock >= 1 && lock <= 2 ? lock : 0; }
    int reportedModeSwitch() const { return effectiveLock() >= 1 ? storedModeSwitch : panelModeSwitch; }
    int reportedLeftLevel() const { return effectiveLock() == 2 ? storedLeftLevel : panelLeftLevel; }
    int reportedRightLevel() const { return effectiveLock() == 2 ? storedRightLevel : panelRightLevel; }
    // Configuration run (0..6), or -1 for Bypass (position 0).
    int runningConfiguration() const { return reportedModeSwitch() - 1; }

    QString reportedVersion() const; // in the unit's form

    QJsonObject toJson() const;

    // Loads what the directory holds (missing files leave defaults). Returns false
    // with `error` only for unreadable or malformed files.
    bool load(const QString& dir, QString* error = nullptr);
    // Writes all three files atomically; filter.bin/firmware.bin only when held.
    bool save(const QString& dir, QString* error = nullptr) const;
};

} // namespace vx::sim
