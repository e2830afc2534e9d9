/*
 * Takes a received image apart block by block and refuses it at the first rule it breaks. A cursor
 * moves through each block: past the magic, then over up to two stage sections, whose lengths come
 * from readSection(), and the rest must be zero. Results are stored as they are read, so after a
 * refusal some configurations may already be filled; use them only when ok is true.
 */
#include "FilterImage.h"

namespace vx::sim {

namespace {

// Through quint8, so that bytes from 0x80 up do not turn negative.
int u8(const QByteArray& b, int at) { return quint8(b.at(at)); }
// Low byte first: 0x10, 0x0E gives 0x0E10 = 3600.
int u16(const QByteArray& b, int at) { return u8(b, at) | (u8(b, at + 1) << 8); }
qint32 s32(const QByteArray& b, int at)
{
    // Put together unsigned, so shifting the top byte never reaches the sign bit of an int; the
    // sign appears only in the final cast.
    return qint32(quint32(u8(b, at)) | (quint32(u8(b, at + 1)) << 8) | (quint32(u8(b, at + 2)) << 16)
                  | (quint32(u8(b, at + 3)) << 24));
}

bool allZero(const QByteArray& b, int from, int to)
{
    // The range excludes `to`, and an empty range counts as zero. Callers must keep `to` within
    // the array.
    for (int i = from; i < to; ++i)
        if (b.at(i) != 0)
            return false;
    return true;
}

// Reads one section at `at` inside `block`; returns its length or 0 with `error` set.
int readSection(const QByteArray& block, int at, StageSection& stage, QString& error)
{
    // Must come first: the header reads below index the block without further checks.
    if (at + kStageHeaderSize > kImageBlockSize) {
        error = QStringLiteral("stage header runs past the block end");
        return 0;
    }
    const int kind = u8(block, at);
    if (kind < 1 || kind > 3) {
        error = QStringLiteral("stage kind %1 is not 1..3").arg(kind);
        return 0;
    }
    stage.kind = StageKind(kind);
    stage.algorithmByte = u8(block, at + 1);
    // Only an adaptive stage runs an algorithm. A fixed stage's record still supplies
    // its adaptive fields, whatever they hold (0 after New on a fresh start), so the
    // unit does not judge them there.
    const int algorithm = stage.algorithmByte & 0x0F;
    const bool adaptive = kind == 1 || kind == 2;
    // The low four bits choose the algorithm, and 0x10 is the one upper bit allowed: 0x12 passes
    // as algorithm 2, 0x22 is refused.
    if (adaptive && ((algorithm != 1 && algorithm != 2) || (stage.algorithmByte & 0xE0) != 0)) {
        error = QStringLiteral("adapt algorithm byte 0x%1 invalid").arg(stage.algorithmByte, 2, 16, QLatin1Char('0'));
        return 0;
    }
    stage.taps = u16(block, at + 4);
    // Span and rate are signed, so FF FF reads as -1, whereas the tap count above is unsigned.
    stage.predictionSpan = qint16(u16(block, at + 6));
    stage.adaptRate = qint16(u16(block, at + 8));
    stage.optionFlags = u8(block, at + 12);
    stage.hissFilter = u8(block, at + 16);
    stage.hpfByte = u8(block, at + 17);
    stage.agcWord = u16(block, at + 18);
    if (stage.taps > kMaxTapsPerConfiguration) {
        error = QStringLiteral("stage of %1 taps exceeds 3600").arg(stage.taps);
        return 0;
    }
    if (!allZero(block, at + 2, at + 4) || !allZero(block, at + 10, at + 12) || !allZero(block, at + 13, at + 16)
        || !allZero(block, at + 20, at + 40)) {
        error = QStringLiteral("reserved header bytes are not zero");
        return 0;
    }
    // The option byte may use its low six bits. The highpass byte holds 0 to 2 in its low four
    // bits, with 0x10 allowed beside them.
    if ((stage.optionFlags & 0xC0) != 0 || stage.hissFilter > 6 || (stage.hpfByte & 0x0F) > 2
        || (stage.hpfByte & 0xE0) != 0) {
        error = QStringLiteral("option, hiss or highpass byte out of range");
        return 0;
    }
    const int length = kStageHeaderSize + 4 * stage.taps;
    if (at + length > kImageBlockSize) {
        error = QStringLiteral("stage coefficients run past the block end");
        return 0;
    }
    if (stage.isAdaptive()) {
        if (!allZero(block, at + kStageHeaderSize, at + length)) {
            error = QStringLiteral("adaptive stage carries non-zero coefficients");
            return 0;
        }
    } else {
        stage.coefficients.resize(stage.taps);
        // Full scale is 2^31 - 1, so 2147483647 becomes exactly 1.0 and 0x40000000 just over 0.5.
        for (int k = 0; k < stage.taps; ++k)
            stage.coefficients[k] = double(s32(block, at + kStageHeaderSize + 4 * k)) / 2147483647.0;
    }
    return length;
}

} // namespace

ImageCheck checkFilterImage(const QByteArray& image)
{
    ImageCheck check;
    if (image.size() != kImageSize) {
        check.error = QStringLiteral("image has %1 bytes, not %2").arg(image.size()).arg(kImageSize);
        return check;
    }
    for (int n = 0; n < kImageBlockCount; ++n) {
        const QByteArray block = image.mid(n * kImageBlockSize, kImageBlockSize);
        // Returns a copy of check with ok still false, so each failure below can leave the
        // function in one statement.
        auto blockError = [&check, n](const QString& what) {
            check.error = QStringLiteral("block %1: %2").arg(n).arg(what);
            return check;
        };
        if (!block.startsWith(kImageMagic))
            return blockError(QStringLiteral("no \"VORANTIX\" magic"));
        int at = kImageMagic.size();
        int totalTaps = 0;
        Configuration& configuration = check.configurations[n];
        // A zero kind byte ends the list, so a block with nothing after its magic is a valid empty
        // configuration. A third section is not read, and its non-zero kind byte then fails the
        // zero-fill check.
        while (configuration.stages.size() < 2 && at < kImageBlockSize && block.at(at) != 0) {
            StageSection stage;
            QString error;
            const int length = readSection(block, at, stage, error);
            if (length == 0)
                return blockError(QStringLiteral("stage %1: %2").arg(configuration.stages.size() + 1).arg(error));
            totalTaps += stage.taps;
            configuration.stages.push_back(std::move(stage));
            at += length;
        }
        // readSection() limits each stage alone; two stages of 2000 taps pass there, but their
        // 4000 together are refused here.
        if (totalTaps > kMaxTapsPerConfiguration)
            return blockError(QStringLiteral("stages use %1 taps, more than 3600").arg(totalTaps));
        if (!allZero(block, at, kImageBlockSize))
            return blockError(QStringLiteral("bytes after the stage sections are not zero"));
    }
    check.ok = true;
    return check;
}

} // namespace vx::sim
