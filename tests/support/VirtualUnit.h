// Test fixture that starts the virtual unit `vorantix-unit` on a pseudo-terminal.
// Tests of any module use it to get a device path that behaves like a real
// Vorantix IV on the far end of an RS-232 cable (see sim/README.md).
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace vx::test {

class VirtualUnit {
public:
    // extraArgs: flags for vorantix-unit. linkPath: where to put the --link symlink;
    // empty = <own temp dir>/ttyVX. A temp --state dir is always passed; it exists
    // right after construction, so a test may pre-seed it (filter.bin, unit.json, ...).
    explicit VirtualUnit(QStringList extraArgs = {}, QString linkPath = {});
    ~VirtualUnit();                    // stop()
    VirtualUnit(const VirtualUnit&) = delete;
    VirtualUnit& operator=(const VirtualUnit&) = delete;

    bool start(int timeoutMs = 10000); // launches the unit, waits for the "ready" line
    void stop();                       // SIGTERM and wait; kill after 3 s
    QString devicePath() const;        // slave pty path from the ready line
    QString linkPath() const;
    QString stateDir() const;
    QByteArray storedFilterImage() const;  // stateDir/filter.bin, empty when none
    QByteArray storedFirmware() const;     // stateDir/firmware.bin
    QJsonObject unitState() const;         // stateDir/unit.json
    QString standardError() const;         // what the unit printed on stderr so far
    // Waits until the unit has printed `text` on stderr (its log of what it did); false
    // when it has not within the time.
    bool waitForStandardError(const QString& text, int timeoutMs = 5000) const;
    bool isRunning() const;
    // Waits for the unit to end by itself (e.g. after a hang-up); true when it has.
    bool waitForExit(int timeoutMs);

    // Path of the vorantix-unit program the fixture starts.
    static QString unitBinary();

private:
    QStringList m_extraArgs;
    QString m_linkPath;
    QString m_devicePath;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<QProcess> m_process;
};

} // namespace vx::test
