// Panel lock: the lock settings exchanges of the link.

#include "CommLink.h"

#include "TenthsTimer.h"
#include "config/Trace.h"

namespace vx {
namespace {

// Position i of the mode switch travels as code kModeCodes[i].
constexpr std::array<uint8_t, 8> kModeCodes{2, 10, 6, 14, 0, 8, 4, 12};
// The last position, and also the fallback in both directions for values outside the table.
constexpr int kPositionD = 7;

using protocol::kLockReplySize;
using protocol::kLockReplyTag;
using protocol::kReadLock;
using protocol::kStoreLock;
constexpr int16_t kLockRetries = 3;
constexpr int16_t kLockTenths = 20;
constexpr int32_t kStoreSettleTenths = 10;  // the unit writes its settings before a read-back
constexpr int kHighestLock = 2;

}  // namespace

// Position 2 gives code 6. A negative position or one above 7 is sent as position 7, code 12.
uint8_t ModeSwitchCode(int position)
{
    return (position >= 0 && position < kPositionD) ? kModeCodes[position] : kModeCodes[kPositionD];
}

// Searches the table backwards from code to position: code 12 gives 7, and so does a code the
// table lacks, such as 5. The codes are all different, so positions 0 to 7 survive the round trip.
int ModeSwitchPosition(int code)
{
    for (int i = 0; i < int(kModeCodes.size()); ++i)
        if (kModeCodes[i] == code)
            return i;
    return kPositionD;
}

// Gives no settings when the tag is absent or the bytes from the tag on are too few.
std::optional<LockSettings> ParseLockReply(QByteArrayView reply)
{
    // Noise before the tag on the line would shift fixed positions, so the data bytes
    // are taken after wherever the tag was found.
    const qsizetype tag = indexOfIgnoringCase(reply, kLockReplyTag);
    if (tag < 0 || reply.size() < tag + kLockReplySize)
        return std::nullopt;
    // The step through uint8_t keeps high bytes positive: 0xC8 reads as 200, not as a negative
    // number.
    const auto byteAt = [&reply, tag](int offset) { return int(uint8_t(reply.at(tag + offset))); };
    const int lock = byteAt(3);
    LockSettings settings;
    // A lock value above 2 is read as 0, not rejected.
    settings.PanelLock = int16_t(lock > kHighestLock ? 0 : lock);
    settings.ModeSwitch = int16_t(ModeSwitchPosition(byteAt(4)));
    settings.InputLevel = {int16_t(byteAt(5)), int16_t(byteAt(6))};
    return settings;
}

// The three outputs are written only after a complete reply was parsed; on false the caller's
// values are untouched.
bool CommLink::RetrieveLockSettings(int16_t& PanelLock, int16_t& ModeSwitch,
                                    std::array<int16_t, 2>& InputLevel)
{
    DebugTrace(QStringLiteral("RetrieveLockSettings"));
    if (!m_port.isOpen())
        return false;
    QByteArray reply;
    if (!SendCommCommand(kReadLock, kLockReplyTag, kLockReplySize, reply, kLockRetries,
                         kLockTenths))
        return false;
    const std::optional<LockSettings> settings = ParseLockReply(reply);
    if (!settings) {
        DebugTrace(QStringLiteral("RetrieveLockSettings: Short Response"));
        return false;
    }
    PanelLock = settings->PanelLock;
    ModeSwitch = settings->ModeSwitch;
    InputLevel = settings->InputLevel;
    return true;
}

// Success means that the unit, asked again, reports what was stored. The settings travel as single
// bytes, so a level of 300 goes out as 44 and fails the comparison at lock 2.
bool CommLink::StoreLockSettings(int16_t PanelLock, int16_t ModeSwitch,
                                 const std::array<int16_t, 2>& InputLevel)
{
    DebugTrace(QStringLiteral("StoreLockSettings"));
    bool sent = false;
    if (m_port.isOpen()) {
        QByteArray command(kStoreLock);
        command.append(char(uint8_t(PanelLock)));
        command.append(char(ModeSwitchCode(ModeSwitch)));
        command.append(char(uint8_t(InputLevel[0])));
        command.append(char(uint8_t(InputLevel[1])));
        QByteArray unused;
        // No reply phrase is expected here; the proof comes from the read-back.
        sent = SendCommCommand(command, QByteArray(), 0, unused, kLockRetries, kLockTenths);
    }
    TenthsTimer::Pause(kStoreSettleTenths);
    if (!sent)
        return false;
    int16_t lock = 0;
    int16_t position = 0;
    std::array<int16_t, 2> levels{};
    if (!RetrieveLockSettings(lock, position, levels))
        return false;
    if (lock != PanelLock)
        return false;
    // The mode switch counts only when a lock is set, and the input levels only at lock 2. With
    // lock 0, a matching lock value is enough. The position is compared as given: 9 is sent as
    // code 12, reads back as 7 and fails.
    if (PanelLock > 0 && position != ModeSwitch)
        return false;
    if (PanelLock == 2 && levels != InputLevel)
        return false;
    return true;
}

}  // namespace vx
