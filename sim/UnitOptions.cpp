/*
 * Turns the unit's command line into a UnitOptions, with one table of flags behind both the help
 * text and the parsing. describe() registers the table with Qt's parser, which splits the
 * arguments; parseUnitOptions() then lets the row of each given flag check its value and store it.
 * The result carries either an error, a help or version request, or a complete set of options. A
 * new flag therefore needs only a row in the table and a field to store into.
 */
#include "UnitOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <functional>

namespace vx::sim {

namespace {

// Both limits are allowed. Text that is not wholly a decimal number, such as "12x", or that
// overflows an int is refused like a value out of range, and `out` then keeps its old value.
bool takeInt(const QString& text, int minimum, int maximum, int& out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

// One flag: its name, the name of its value (none for a switch), the help line, how its
// value is taken into the options (false: not valid) and what a bad value is told.
struct Flag {
    const char* name;
    // Also decides how Qt parses the flag: with a name here the flag takes a value, without one it
    // is a switch and apply gets an empty string.
    const char* valueName;
    const char* help;
    // May write to the options before it returns false, because the caller drops them all on
    // failure. The switches return the result of their assignment, which is true, so they cannot
    // fail.
    std::function<bool(const QString& value, UnitOptions& o)> apply;
    // Needed in each row whose apply can return false; switches leave it null, as it is read only
    // after a failure.
    const char* error = nullptr;
};

const std::vector<Flag>& flags()
{
    // Built on the first call and shared afterwards. The order of the rows is the order of the
    // help text and also the order in which the flags are applied.
    static const std::vector<Flag> table = {
        {"link", "PATH",
         "make PATH a symlink to the pty slave (removed at exit). PATH must not exist, or be a link to a "
         "pseudo-terminal that is gone (left by a unit that was killed)",
         [](const QString& v, UnitOptions& o) {
             o.linkPath = v;
             // Catches an empty value, as in "--link=", which Qt's parser lets through.
             return !v.isEmpty();
         },
         "--link needs a path"},
        {"replace", nullptr, "with --link: replace whatever is at PATH (a file or a link)",
         [](const QString&, UnitOptions& o) { return o.replaceLink = true; }},
        {"state", "DIR", "keep filter.bin, firmware.bin, unit.json in DIR across runs",
         [](const QString& v, UnitOptions& o) {
             o.stateDir = v;
             return !v.isEmpty();
         },
         "--state needs a directory"},
        {"pace", nullptr, "deliver bytes at the line rate (10 bits per byte at the set baud)",
         [](const QString&, UnitOptions& o) { return o.pace = true; }},
        {"mode-switch", "N", "front-panel mode switch position 0..7 (default 4, \"A\")",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 0, 7, o.modeSwitch); },
         "--mode-switch needs a position 0..7"},
        {"levels", "L,R", "front-panel input level codes 128..255 (default 191,191)",
         [](const QString& v, UnitOptions& o) {
             // Empty parts are kept, so "191,,191" has three parts and is refused, and "191,"
             // fails on its empty second number.
             const QStringList parts = v.split(QLatin1Char(','));
             // The left level is stored before the right one is tested: "200,100" sets the left to
             // 200, then fails, and the options are discarded.
             return parts.size() == 2 && takeInt(parts[0], 128, 255, o.panelLeftLevel)
                    && takeInt(parts[1], 128, 255, o.panelRightLevel);
         },
         "--levels needs L,R with codes 128..255"},
        {"firmware-version", "V",
         "unit firmware version, \"00??.00??\" or \"??.??\" (default: the version in the state dir, else "
         "0001.0003)",
         [](const QString& v, UnitOptions& o) {
             // Stored as typed; a short version is not widened to the long form here.
             o.firmwareVersion = v;
             return isLongVersion(v) || isShortVersion(v);
         },
         "--firmware-version needs \"00??.00??\" or \"??.??\""},
        {"checksum-form", "F", "firmware checksum report: plain (0x........) or msw (MSW:/LSW:)",
         [](const QString& v, UnitOptions& o) {
             // The match is exact, including case, so "MSW" is refused.
             if (v == QLatin1String("plain"))
                 o.checksumForm = ChecksumForm::Plain;
             else if (v == QLatin1String("msw"))
                 o.checksumForm = ChecksumForm::MswLsw;
             else
                 return false;
             return true;
         },
         "--checksum-form needs plain or msw"},
        {"clear-held", nullptr, "power on with CLEAR held: 9600 baud firmware prompt path",
         [](const QString&, UnitOptions& o) { return o.clearHeld = true; }},
        {"clear-delay", "MS", "with --clear-held: prompt this long after the line is at 9600 (default 2000)",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 0, 3600000, o.clearDelayMs); },
         "--clear-delay needs milliseconds"},
        {"seed", "N", "seed of the synthetic input of the adaptive filters (default 1)",
         [](const QString& v, UnitOptions& o) {
             // Read through an int because takeInt() works on int. The lower limit of 0 means the
             // cast below never sees a negative number.
             int seed = 0;
             if (!takeInt(v, 0, 2147483647, seed))
                 return false;
             o.seed = quint32(seed);
             return true;
         },
         "--seed needs a number"},
        {"verbose", nullptr, "trace every exchange on stderr",
         [](const QString&, UnitOptions& o) { return o.verbose = true; }},

        // Fault injection.
        {"silent", nullptr, "fault: answer nothing",
         [](const QString&, UnitOptions& o) { return o.faults.silent = true; }},
        {"nak-block", "K:COUNT", "fault: NAK the K-th block of a transfer COUNT times, even when good",
         [](const QString& v, UnitOptions& o) {
             // Both numbers are required: "3:2" selects block 3 and a count of 2, while "3" alone
             // is refused. Blocks count from 1, so "0:2" is refused too.
             const QStringList parts = v.split(QLatin1Char(':'));
             return parts.size() == 2 && takeInt(parts[0], 1, 1 << 20, o.faults.nakBlock)
                    && takeInt(parts[1], 1, 1000, o.faults.nakCount);
         },
         "--nak-block needs K:COUNT (K >= 1, COUNT >= 1)"},
        {"drop-ack", "K", "fault: accept the K-th block once without sending its ACK",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 1, 1 << 20, o.faults.dropAckBlock); },
         "--drop-ack needs a block K >= 1"},
        {"corrupt-filter-checksum", nullptr, "fault: report the filter checksum plus one",
         [](const QString&, UnitOptions& o) { return o.faults.corruptFilterChecksum = true; }},
        {"no-checksum-report", nullptr, "fault: send no checksum report after a transfer (filter or firmware)",
         [](const QString&, UnitOptions& o) { return o.faults.noChecksumReport = true; }},
        {"garbage-before-reply", nullptr, "fault: send noise bytes before every text reply",
         [](const QString&, UnitOptions& o) { return o.faults.garbageBeforeReply = true; }},
        {"garbage-length", "N", "fault: number of noise bytes (default 5)",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 1, 4096, o.faults.garbageLength); },
         "--garbage-length needs 1..4096"},
        {"hangup-after-block", "K", "fault: close the pty (hang up) after acknowledging the K-th block, exit",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 1, 1 << 20, o.faults.hangupAfterBlock); },
         "--hangup-after-block needs a block K >= 1"},
        {"vrx-bad-header-checksum", nullptr, "fault: wrong header checksum in every \"?VRX\" reply",
         [](const QString&, UnitOptions& o) { return o.faults.vrxBadHeaderChecksum = true; }},
        {"vrx-bad-data-checksum", nullptr, "fault: wrong data checksum in every \"?VRX\" reply",
         [](const QString&, UnitOptions& o) { return o.faults.vrxBadDataChecksum = true; }},
        {"vrx-silent", nullptr, "fault: no reply to \"?VRX\" (every other command is answered)",
         [](const QString&, UnitOptions& o) { return o.faults.vrxSilent = true; }},
        {"vrx-header-only", nullptr, "fault: a \"?VRX\" reply stops after its first header (no data)",
         [](const QString&, UnitOptions& o) { return o.faults.vrxHeaderOnly = true; }},
        {"vrx-good", "K", "fault: the \"?VRX\" faults above start after K good replies",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 0, 1 << 20, o.faults.vrxGoodReplies); },
         "--vrx-good needs a count K >= 0"},
        {"vrx-taps", "C",
         "fault: every stage reports C taps, 1..32767, and sends C bytes (its own coefficients, then zeros)",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 1, 32767, o.faults.vrxTapCount); },
         "--vrx-taps needs a tap count 1..32767"},
        {"slow-replies", "MS", "fault: every text reply leaves MS milliseconds late",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 0, 600000, o.faults.slowRepliesMs); },
         "--slow-replies needs milliseconds"},
        {"late-confirm", "MS",
         "fault: the \"Are you sure ...?\" questions (filters, firmware) leave MS milliseconds late; every "
         "other reply is on time",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 0, 600000, o.faults.lateConfirmMs); },
         "--late-confirm needs milliseconds"},
        {"ignore-first", "K", "fault: the first K commands are read but not answered",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 0, 1 << 20, o.faults.ignoreFirstCommands); },
         "--ignore-first needs a count K >= 0"},
        {"vrx-stages", "N",
         "fault: every \"?VRX\" reply announces N stages (0..255) in its first header, with a matching header "
         "checksum; the stages sent stay",
         [](const QString& v, UnitOptions& o) { return takeInt(v, 0, 255, o.faults.vrxStageCount); },
         "--vrx-stages needs a stage count 0..255"},
        {"keep-old-firmware", nullptr,
         "fault: confirm a received firmware image with its checksum but keep running (and reporting) the old "
         "firmware",
         [](const QString&, UnitOptions& o) { return o.faults.keepOldFirmware = true; }},
    };
    return table;
}

// Ordinary options rather than Qt's built-in help and version handling, so the parser itself
// prints nothing and does not exit; parseUnitOptions() only reports the request. The same two
// objects are registered in describe() and queried later.
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("this text"));
const QCommandLineOption kVersion(QStringLiteral("version"), QStringLiteral("program version"));

// The parser with every flag of the table, in the table's order.
void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "The Vorantix IV unit's side of the RS-232 link, on a pseudo-terminal.\n"
        "Prints 'ready SLAVE_PATH' on stdout when it serves; SIGTERM/SIGINT stop it."));
    // The help and parsing paths each fill a parser of their own here, so the flags listed and the
    // flags accepted cannot drift apart.
    for (const Flag& f : flags()) {
        QCommandLineOption option(QString::fromLatin1(f.name), QString::fromLatin1(f.help));
        if (f.valueName)
            option.setValueName(QString::fromLatin1(f.valueName));
        parser.addOption(option);
    }
    // Added after the table, so these two come last in the help text.
    parser.addOption(kHelp);
    parser.addOption(kVersion);
}

} // namespace

bool isLongVersion(const QString& text)
{
    // Each half is "00" followed by two letters or digits: "0001.0003" and "00A1.00b2" match,
    // "0101.0003" does not. The expression is static so that it is compiled once.
    static const QRegularExpression re(QStringLiteral("^00[0-9A-Za-z]{2}\\.00[0-9A-Za-z]{2}$"));
    return re.match(text).hasMatch();
}

bool isShortVersion(const QString& text)
{
    // The long form without the zeros, such as "01.03". No text fits both forms, since the dot
    // stands after two characters here and after four there.
    static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z]{2}\\.[0-9A-Za-z]{2}$"));
    return re.match(text).hasMatch();
}

QString unitUsageText()
{
    QCommandLineParser parser;
    describe(parser);
    // Needs describe() to have run first, as the parser lists only the options it has been given.
    QString text = parser.helpText();
    // The parser names the program by the running executable; this text names it plainly.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    // The part kept starts at the first line break, so the description still begins on its own
    // line. If there is no line break, only the usage line is returned.
    return QStringLiteral("Usage: vorantix-unit [options]") + (end < 0 ? QString() : text.mid(end));
}

ParseResult parseUnitOptions(const QStringList& args)
{
    ParseResult result;
    QCommandLineParser parser;
    describe(parser);
    // Qt skips the first entry as the program name, so one is put in front of `args`, which must
    // hold the arguments alone. parse() is used because process() would print the error and end
    // the program, while here the caller gets it back.
    if (!parser.parse(QStringList{QStringLiteral("vorantix-unit")} + args)) {
        // With no unknown name the failure is of another kind, such as a missing value, and Qt's
        // own text describes it. Qt reports names without dashes, so they are put back: "x"
        // becomes "-x" and "foo" becomes "--foo". Only the first unknown name is reported.
        const QStringList unknown = parser.unknownOptionNames();
        result.error = unknown.isEmpty()
                           ? parser.errorText()
                           : QStringLiteral("unknown option: %1%2")
                                 .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                                      unknown.first());
        return result;
    }
    // No flag takes a loose word, so a value after a switch ends up here: "--pace 5" is refused
    // because of the "5".
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unknown option: %1").arg(parser.positionalArguments().first());
        return result;
    }
    // Tested before any value is checked, so "--help --mode-switch 9" still gives help. An unknown
    // option has already been refused above, and help wins over version when both are given.
    if (parser.isSet(kHelp)) {
        result.helpRequested = true;
        return result;
    }
    if (parser.isSet(kVersion)) {
        result.versionRequested = true;
        return result;
    }
    // Starts from the defaults, which stay for each flag not given, and is copied to the result
    // only when every value was accepted.
    UnitOptions options;
    // Goes by the table, not by the command line: with "--seed x --mode-switch 9" the mode switch
    // is reported, because its row comes first.
    for (const Flag& f : flags()) {
        const QString name = QString::fromLatin1(f.name);
        if (!parser.isSet(name))
            continue;
        // When a flag is repeated, value() gives the last one, so "--seed 1 --seed 2" uses 2.
        if (!f.apply(f.valueName ? parser.value(name) : QString(), options)) {
            result.error = QString::fromLatin1(f.error);
            return result;
        }
    }
    result.options = options;
    return result;
}

} // namespace vx::sim
