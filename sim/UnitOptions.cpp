#include "UnitOptions.h"

#include <QRegularExpression>

namespace vx::sim {

namespace {

bool takeInt(const QString& text, int minimum, int maximum, int& out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

} // namespace

bool isLongVersion(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^00[0-9A-Za-z]{2}\\.00[0-9A-Za-z]{2}$"));
    return re.match(text).hasMatch();
}

bool isShortVersion(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z]{2}\\.[0-9A-Za-z]{2}$"));
    return re.match(text).hasMatch();
}

QString unitUsageText()
{
    return QStringLiteral(
        "Usage: vorantix-unit [options]\n"
        "The Vorantix IV unit's side of the RS-232 link, on a pseudo-terminal.\n"
        "Prints 'ready SLAVE_PATH' on stdout when it serves; SIGTERM/SIGINT stop it.\n"
        "\n"
        "  --link PATH               make PATH a symlink to the pty slave (removed at exit). PATH\n"
        "                            must not exist, or be a link to a pseudo-terminal that is gone\n"
        "                            (left by a unit that was killed)\n"
        "  --replace                 with --link: replace whatever is at PATH (a file or a link)\n"
        "  --state DIR               keep filter.bin, firmware.bin, unit.json in DIR across runs\n"
        "  --pace                    deliver bytes at the line rate (10 bits per byte at the set baud)\n"
        "  --mode-switch N           front-panel mode switch position 0..7 (default 4, \"A\")\n"
        "  --levels L,R              front-panel input level codes 128..255 (default 191,191)\n"
        "  --firmware-version V      unit firmware version, \"00??.00??\" or \"??.??\" (default: the\n"
        "                            version in the state dir, else 0001.0003)\n"
        "  --checksum-form F         firmware checksum report: plain (0x........) or msw (MSW:/LSW:)\n"
        "  --clear-held              power on with CLEAR held: 9600 baud firmware prompt path\n"
        "  --clear-delay MS          with --clear-held: prompt this long after the line is at 9600\n"
        "                            (default 2000)\n"
        "  --seed N                  seed of the synthetic input of the adaptive filters (default 1)\n"
        "  --verbose                 trace every exchange on stderr\n"
        "\n"
        "Fault injection:\n"
        "  --silent                  answer nothing\n"
        "  --nak-block K:COUNT       NAK the K-th block of a transfer COUNT times, even when good\n"
        "  --drop-ack K              accept the K-th block once without sending its ACK\n"
        "  --corrupt-filter-checksum report the filter checksum plus one\n"
        "  --no-checksum-report      send no checksum report after a transfer (filter or firmware)\n"
        "  --garbage-before-reply    send noise bytes before every text reply\n"
        "  --garbage-length N        number of noise bytes (default 5)\n"
        "  --hangup-after-block K    close the pty (hang up) after acknowledging the K-th block, exit\n"
        "  --vrx-bad-header-checksum wrong header checksum in every \"?VRX\" reply\n"
        "  --vrx-bad-data-checksum   wrong data checksum in every \"?VRX\" reply\n"
        "  --vrx-silent              no reply to \"?VRX\" (every other command is answered)\n"
        "  --vrx-header-only         a \"?VRX\" reply stops after its first header (no data)\n"
        "  --vrx-good K              the \"?VRX\" faults above start after K good replies\n"
        "  --vrx-taps C              every stage reports C taps, 1..32767, and sends C bytes\n"
        "                            (its own coefficients, then zeros)\n"
        "  --slow-replies MS         every text reply leaves MS milliseconds late\n"
        "  --late-confirm MS         the \"Are you sure ...?\" questions (filters, firmware) leave MS\n"
        "                            milliseconds late; every other reply is on time\n"
        "  --ignore-first K          the first K commands are read but not answered\n"
        "  --vrx-stages N            every \"?VRX\" reply announces N stages (0..255) in its first\n"
        "                            header, with a matching header checksum; the stages sent stay\n"
        "  --keep-old-firmware       confirm a received firmware image with its checksum but keep\n"
        "                            running (and reporting) the old firmware\n"
        "\n"
        "  -h, --help                this text\n"
        "  --version                 program version\n");
}

ParseResult parseUnitOptions(const QStringList& args)
{
    ParseResult result;
    UnitOptions options;
    auto fail = [&result](const QString& message) {
        result.error = message;
        return result;
    };

    for (int i = 0; i < args.size(); ++i) {
        QString flag = args.at(i);
        QString value;
        bool hasInlineValue = false;
        if (flag.startsWith(QLatin1String("--"))) {
            const int eq = flag.indexOf(QLatin1Char('='));
            if (eq > 0) {
                value = flag.mid(eq + 1);
                flag = flag.left(eq);
                hasInlineValue = true;
            }
        }
        auto needValue = [&](QString& out) {
            if (hasInlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            out = args.at(++i);
            return true;
        };
        auto noValue = [&] { return !hasInlineValue; };
        QString v;

        if (flag == QLatin1String("-h") || flag == QLatin1String("--help")) {
            result.helpRequested = true;
            return result;
        } else if (flag == QLatin1String("--version")) {
            result.versionRequested = true;
            return result;
        } else if (flag == QLatin1String("--link")) {
            if (!needValue(options.linkPath) || options.linkPath.isEmpty())
                return fail(QStringLiteral("--link needs a path"));
        } else if (flag == QLatin1String("--replace") && noValue()) {
            options.replaceLink = true;
        } else if (flag == QLatin1String("--state")) {
            if (!needValue(options.stateDir) || options.stateDir.isEmpty())
                return fail(QStringLiteral("--state needs a directory"));
        } else if (flag == QLatin1String("--pace") && noValue()) {
            options.pace = true;
        } else if (flag == QLatin1String("--mode-switch")) {
            if (!needValue(v) || !takeInt(v, 0, 7, options.modeSwitch))
                return fail(QStringLiteral("--mode-switch needs a position 0..7"));
        } else if (flag == QLatin1String("--levels")) {
            const QStringList parts = needValue(v) ? v.split(QLatin1Char(',')) : QStringList();
            if (parts.size() != 2 || !takeInt(parts[0], 128, 255, options.panelLeftLevel)
                || !takeInt(parts[1], 128, 255, options.panelRightLevel))
                return fail(QStringLiteral("--levels needs L,R with codes 128..255"));
        } else if (flag == QLatin1String("--firmware-version")) {
            if (!needValue(options.firmwareVersion)
                || !(isLongVersion(options.firmwareVersion) || isShortVersion(options.firmwareVersion)))
                return fail(QStringLiteral("--firmware-version needs \"00??.00??\" or \"??.??\""));
        } else if (flag == QLatin1String("--checksum-form")) {
            if (!needValue(v))
                return fail(QStringLiteral("--checksum-form needs plain or msw"));
            if (v == QLatin1String("plain"))
                options.checksumForm = ChecksumForm::Plain;
            else if (v == QLatin1String("msw"))
                options.checksumForm = ChecksumForm::MswLsw;
            else
                return fail(QStringLiteral("--checksum-form needs plain or msw"));
        } else if (flag == QLatin1String("--clear-held") && noValue()) {
            options.clearHeld = true;
        } else if (flag == QLatin1String("--clear-delay")) {
            if (!needValue(v) || !takeInt(v, 0, 3600000, options.clearDelayMs))
                return fail(QStringLiteral("--clear-delay needs milliseconds"));
        } else if (flag == QLatin1String("--seed")) {
            int seed = 0;
            if (!needValue(v) || !takeInt(v, 0, 2147483647, seed))
                return fail(QStringLiteral("--seed needs a number"));
            options.seed = quint32(seed);
        } else if (flag == QLatin1String("--verbose") && noValue()) {
            options.verbose = true;
        } else if (flag == QLatin1String("--silent") && noValue()) {
            options.faults.silent = true;
        } else if (flag == QLatin1String("--nak-block")) {
            const QStringList parts = needValue(v) ? v.split(QLatin1Char(':')) : QStringList();
            if (parts.size() != 2 || !takeInt(parts[0], 1, 1 << 20, options.faults.nakBlock)
                || !takeInt(parts[1], 1, 1000, options.faults.nakCount))
                return fail(QStringLiteral("--nak-block needs K:COUNT (K >= 1, COUNT >= 1)"));
        } else if (flag == QLatin1String("--drop-ack")) {
            if (!needValue(v) || !takeInt(v, 1, 1 << 20, options.faults.dropAckBlock))
                return fail(QStringLiteral("--drop-ack needs a block K >= 1"));
        } else if (flag == QLatin1String("--corrupt-filter-checksum") && noValue()) {
            options.faults.corruptFilterChecksum = true;
        } else if (flag == QLatin1String("--no-checksum-report") && noValue()) {
            options.faults.noChecksumReport = true;
        } else if (flag == QLatin1String("--garbage-before-reply") && noValue()) {
            options.faults.garbageBeforeReply = true;
        } else if (flag == QLatin1String("--garbage-length")) {
            if (!needValue(v) || !takeInt(v, 1, 4096, options.faults.garbageLength))
                return fail(QStringLiteral("--garbage-length needs 1..4096"));
        } else if (flag == QLatin1String("--hangup-after-block")) {
            if (!needValue(v) || !takeInt(v, 1, 1 << 20, options.faults.hangupAfterBlock))
                return fail(QStringLiteral("--hangup-after-block needs a block K >= 1"));
        } else if (flag == QLatin1String("--vrx-bad-header-checksum") && noValue()) {
            options.faults.vrxBadHeaderChecksum = true;
        } else if (flag == QLatin1String("--vrx-bad-data-checksum") && noValue()) {
            options.faults.vrxBadDataChecksum = true;
        } else if (flag == QLatin1String("--vrx-silent") && noValue()) {
            options.faults.vrxSilent = true;
        } else if (flag == QLatin1String("--vrx-header-only") && noValue()) {
            options.faults.vrxHeaderOnly = true;
        } else if (flag == QLatin1String("--vrx-good")) {
            if (!needValue(v) || !takeInt(v, 0, 1 << 20, options.faults.vrxGoodReplies))
                return fail(QStringLiteral("--vrx-good needs a count K >= 0"));
        } else if (flag == QLatin1String("--vrx-taps")) {
            if (!needValue(v) || !takeInt(v, 1, 32767, options.faults.vrxTapCount))
                return fail(QStringLiteral("--vrx-taps needs a tap count 1..32767"));
        } else if (flag == QLatin1String("--slow-replies")) {
            if (!needValue(v) || !takeInt(v, 0, 600000, options.faults.slowRepliesMs))
                return fail(QStringLiteral("--slow-replies needs milliseconds"));
        } else if (flag == QLatin1String("--late-confirm")) {
            if (!needValue(v) || !takeInt(v, 0, 600000, options.faults.lateConfirmMs))
                return fail(QStringLiteral("--late-confirm needs milliseconds"));
        } else if (flag == QLatin1String("--ignore-first")) {
            if (!needValue(v) || !takeInt(v, 0, 1 << 20, options.faults.ignoreFirstCommands))
                return fail(QStringLiteral("--ignore-first needs a count K >= 0"));
        } else if (flag == QLatin1String("--vrx-stages")) {
            if (!needValue(v) || !takeInt(v, 0, 255, options.faults.vrxStageCount))
                return fail(QStringLiteral("--vrx-stages needs a stage count 0..255"));
        } else if (flag == QLatin1String("--keep-old-firmware") && noValue()) {
            options.faults.keepOldFirmware = true;
        } else {
            return fail(QStringLiteral("unknown option: %1").arg(args.at(i)));
        }
    }
    result.options = options;
    return result;
}

} // namespace vx::sim
