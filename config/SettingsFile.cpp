#include "SettingsFile.h"

#include "AtomicFile.h"
#include "SessionFile.h"
#include "SettingsItems.h"
#include "Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace vx {

namespace {

// Message texts, titles and the question, exactly as the operator sees them.
const QString kErrorReadingPrefix = QStringLiteral("Error reading file ");
const QString kErrorReadingSuffix = QStringLiteral("\r.  File may be corrupted.");
const QString kErrorReadingTitle = QStringLiteral("Unable to read file");
const QString kErrorWritingPrefix = QStringLiteral("Error writing file ");
const QString kErrorWritingSuffix = QStringLiteral("\r.  Disk may be full or write protected");
const QString kErrorWritingTitle = QStringLiteral("Unable to Store File.");
const QString kNotValidSuffix = QStringLiteral(" is not valid file.");
const QString kNotValidTitle = QStringLiteral("File Open Error");
const QString kOverwriteSuffix = QStringLiteral(" already exists. Do you wish to overwrite?");
const QString kOverwriteTitle = QStringLiteral("File Exists.");
const QString kCannotOpenPrefix = QStringLiteral("Cannot open file ");
const QString kCannotOpenSuffix = QStringLiteral(" for output.");
const QString kCannotOpenTitle = QStringLiteral("File Error");

// Level code the reader substitutes for one it does not accept: 191 is 0 dB.
constexpr int16_t kDefaultInputLevel = 191;
// Codes the panel-lock dialog produces (-31.5 dB to +32 dB); anything else in a file
// is damage, not a setting, and falls back to 0 dB.
constexpr int kMinInputLevel = 128;
constexpr int kMaxInputLevel = 255;

// Kept copies of rejected last sessions: "(unreadable)", "(unreadable 2)", ...
constexpr int kMaxKeptSessions = 999;

// The signature is looked for in the first bytes only: a foreign file of any size is
// rejected without reading it all.
constexpr qint64 kSignatureProbeBytes = 4096;

// Every field of a record in its declared order: the one place that fixes the order of
// the items in the file, for the reader and the writer alike.
template <typename Record, typename Visitor>
void visitRecord(Record& r, Visitor& v)
{
    v.integer(r.FilterType);
    v.integer(r.AdaptAlgorithm);
    v.integer(r.CrashDetect);
    v.text(r.ImportFileName);
    for (auto& c : r.ImportCoefficients)
        v.real(c);
    v.integer(r.StageMode);
    v.integer(r.AgcSetting);
    v.integer(r.LimiterSetting);
    v.integer(r.HpfSetting);
    v.integer(r.HissFilterSetting);
    v.integer(r.AdaptiveTaps);
    v.integer(r.StageTaps);
    v.integer(r.AdaptRate);
    v.integer(r.PredictionSpan);
    v.integer(r.ModeCode);
    v.integer(r.ProcessorOutput);
    v.integer(r.DelayChannel);
    v.integer(r.ReferenceCompensation);
    v.integer(r.Frequency1);
    v.integer(r.Frequency2);
    v.real(r.CombFundamental);
    v.integer(r.WindowHalfLength);
    v.integer(r.Attenuation);
    for (auto& band : r.EqBandAttenuation)
        v.integer(band);
    for (auto& point : r.SpectralEqCurve)
        v.real(point);
}

struct RecordReader {
    SettingsItemReader& in;
    void integer(int16_t& value) { in.readInt16(value); }
    void text(QString& value) { in.readText(value); }
    void real(float& value) { in.readFloat(value); }
};

struct RecordWriter {
    SettingsItemWriter& out;
    void integer(int16_t value) { out.writeInt16(value); }
    void text(const QString& value) { out.writeText(value); }
    void real(float value) { out.writeFloat(value); }
};

// What a file holds, before anything of it is taken.
struct FileContent {
    int16_t port = 1;
    std::array<int16_t, 2> inputLevel{kDefaultInputLevel, kDefaultInputLevel};
    int16_t panelLock = 0;
    int16_t modeSwitch = 0;
    ConfigurationTable table;
};

void replaceOutside(int16_t& value, int minimum, int maximum, int16_t substitute)
{
    if (value < minimum || value > maximum)
        value = substitute;
}

bool parseContent(std::string_view bytes, FileContent& content)
{
    SettingsItemReader in(bytes);
    QString signature;  // read, not compared: the caller checked it
    in.readText(signature);
    in.readInt16(content.port);
    in.readInt16(content.inputLevel[0]);
    in.readInt16(content.inputLevel[1]);
    in.readInt16(content.panelLock);
    in.readInt16(content.modeSwitch);
    if (in.failed())
        return false;
    replaceOutside(content.port, 1, 9, 1);
    replaceOutside(content.inputLevel[0], kMinInputLevel, kMaxInputLevel, kDefaultInputLevel);
    replaceOutside(content.inputLevel[1], kMinInputLevel, kMaxInputLevel, kDefaultInputLevel);
    replaceOutside(content.panelLock, 0, 2, 0);
    replaceOutside(content.modeSwitch, 0, 7, 0);

    RecordReader reader{in};
    for (int configuration = 0; configuration < kConfigurationCount; ++configuration)
        for (int stage = 1; stage <= kStagesPerConfiguration; ++stage)
            visitRecord(content.table.at(configuration, stage), reader);
    return !in.failed();
}

// Reads a whole regular file. Devices and pipes are refused: they may never end.
bool readWholeFile(const QString& path, QByteArray& bytes)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// The first item of the file as text; nullopt when the file cannot be opened or holds
// no item at all.
std::optional<QString> readFirstItem(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kSignatureProbeBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return SettingsFirstItem(head);
}

void fallBackToNew(Model& model)
{
    ResetAllConfigurations(model);
    model.settings.iCommPort = 1;
}

QString displayPath(const QString& path)
{
    // Messages name the file by its full path.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A file that may not be replaced: one this user cannot write, or one without any write
// permission bit. The second matters for root, whom the system lets write anything: the
// operator's protection of a file holds for every user.
bool isWriteProtected(const QFileInfo& info)
{
    constexpr QFileDevice::Permissions kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.exists() && (!info.isWritable() || !(info.permissions() & kAnyWrite));
}

// Whether the target can be written, found without touching it: the earlier file must
// stay exactly as it was if the save does not happen. Empty when it can; otherwise why not.
QString whyNotWritable(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (isWriteProtected(info))
        return QStringLiteral("the file is write-protected");  // and stays so
    QString reason;
    if (!AtomicFile::canSave(path, &reason))
        return reason;  // the folder is missing, or takes no new file and the file is not writable
    return {};
}

// WriteSettingsFile without its message: empty when written, otherwise why not.
QString writeSettings(const Model& model, const QString& path)
{
    const QByteArray bytes = SettingsFileBytes(model);
    // The new content goes to a temporary file beside the target and replaces the
    // target only once all of it is on disk, so a failure never leaves a torn file.
    AtomicFile file(path);
    // Replacing by rename would get round a write-protected file; opening it would not.
    if (isWriteProtected(QFileInfo(path)))
        return QStringLiteral("the file is write-protected");
    if (file.open() && file.write(bytes) && file.commit())
        return {};
    file.cancel();
    return file.errorString();
}

}  // namespace

QByteArray SettingsFileBytes(const Model& model)
{
    QByteArray bytes;
    bytes.reserve(1 << 20);  // a typical file is well under 1 MiB
    SettingsItemWriter out(bytes);
    out.writeText(QString::fromLatin1(kSettingsSignature));
    out.writeInt16(model.settings.iCommPort);
    out.writeInt16(model.settings.InputLevel[0]);
    out.writeInt16(model.settings.InputLevel[1]);
    out.writeInt16(model.settings.PanelLock);
    out.writeInt16(model.settings.ModeSwitch);
    RecordWriter writer{out};
    for (int configuration = 0; configuration < kConfigurationCount; ++configuration)
        for (int stage = 1; stage <= kStagesPerConfiguration; ++stage)
            visitRecord(model.table.at(configuration, stage), writer);
    return bytes;
}

namespace {

void reportWriteFailure(const Model& model, const QString& path, Operator& op)
{
    if (model.SilentSave)
        return;
    op.beep();
    op.message(kErrorWritingPrefix + displayPath(path) + kErrorWritingSuffix, kErrorWritingTitle, Icon::Critical);
}

void reportCannotOpen(const Model& model, const QString& path, Operator& op)
{
    if (model.SilentSave)
        return;
    op.beep();
    op.message(kCannotOpenPrefix + displayPath(path) + kCannotOpenSuffix, kCannotOpenTitle, Icon::Critical);
}

// The save without the overwrite question, telling why it failed.
SaveOutcome saveWithoutAsking(const Model& model, const QString& path, Operator& op)
{
    SaveOutcome outcome;
    outcome.path = displayPath(path);
    outcome.reason = whyNotWritable(path);
    if (!outcome.reason.isEmpty()) {
        reportCannotOpen(model, path, op);
        return outcome;
    }
    outcome.reason = writeSettings(model, path);
    if (!outcome.reason.isEmpty()) {
        reportWriteFailure(model, path, op);
        return outcome;
    }
    outcome.saved = true;
    return outcome;
}

}  // namespace

bool WriteSettingsFile(const Model& model, const QString& path, Operator& op)
{
    if (writeSettings(model, path).isEmpty())
        return true;
    reportWriteFailure(model, path, op);
    return false;
}

namespace {

// How a read treats the port item and its failures. The file commands derive this from
// the model's flags; the command-line tool takes the port without being at start-up.
struct ReadMode {
    bool takePort = false;
    bool startup = false;  // failures fall back to the New settings and port 1, silently
};

bool readSettings(Model& model, const QString& path, Operator& op, ReadMode mode)
{
    QByteArray bytes;
    const bool read = readWholeFile(path, bytes) && ReadSettingsBytes(model, bytes, mode.takePort);
    if (!read) {
        if (mode.startup) {
            fallBackToNew(model);
        } else {
            op.beep();
            op.message(kErrorReadingPrefix + displayPath(path) + kErrorReadingSuffix, kErrorReadingTitle,
                       Icon::Critical);
        }
        return false;
    }
    return true;
}

bool openSettings(Model& model, const QString& path, Operator& op, ReadMode mode)
{
    const std::optional<QString> first = readFirstItem(path);
    if (!first) {
        if (mode.startup)
            fallBackToNew(model);
        else
            op.message(displayPath(path) + kNotValidSuffix, kNotValidTitle, Icon::Critical);
        return false;
    }
    if (*first != QLatin1String(kSettingsSignature)) {
        op.beep();
        op.message(displayPath(path) + kNotValidSuffix, kNotValidTitle, Icon::Critical);
        if (mode.startup)
            fallBackToNew(model);
        return false;
    }
    return readSettings(model, path, op, mode);
}

ReadMode modeOf(const Model& model)
{
    return {model.StartupLoad, model.StartupLoad};
}

}  // namespace

bool ReadSettingsBytes(Model& model, QByteArrayView bytes, bool takePort)
{
    auto content = std::make_unique<FileContent>();  // the table is large: keep it off the stack
    if (!parseContent(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())), *content))
        return false;
    // From here on nothing can fail.
    if (takePort)
        model.settings.iCommPort = content->port;
    model.settings.InputLevel = content->inputLevel;
    model.settings.PanelLock = content->panelLock;
    model.settings.ModeSwitch = content->modeSwitch;
    model.table = content->table;
    NormaliseAll(model.table);
    return true;
}

std::optional<QString> SettingsFirstItem(QByteArrayView head)
{
    SettingsItemReader in(std::string_view(head.data(), static_cast<size_t>(head.size())));
    QString item;
    if (!in.readText(item))
        return std::nullopt;
    return item;
}

bool ReadSettingsFile(Model& model, const QString& path, Operator& op)
{
    return readSettings(model, path, op, modeOf(model));
}

bool OpenSettingsFile(Model& model, const QString& path, Operator& op)
{
    return openSettings(model, path, op, modeOf(model));
}

bool OpenSettingsFileWithPort(Model& model, const QString& path, Operator& op)
{
    return openSettings(model, path, op, {true, false});
}

namespace {

// A file the operator saved to: the session belongs to it now, without unsaved
// changes, and it heads the recent files.
void sessionWritten(Model& model, const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    MarkSessionSaved(model, absolute);
    RememberRecentSettingsFile(absolute);
}

SaveOutcome saveAsking(const Model& model, const QString& path, Operator& op)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir() && !model.SilentSave) {
        op.beep();
        if (op.message(displayPath(path) + kOverwriteSuffix, kOverwriteTitle, Icon::Exclamation, Buttons::YesNo)
            != Answer::Yes)
            return {false, displayPath(path), QStringLiteral("the operator chose not to overwrite it")};
    }
    return saveWithoutAsking(model, path, op);
}

}  // namespace

bool SaveSettingsFile(const Model& model, const QString& path, Operator& op)
{
    return saveAsking(model, path, op).saved;
}

bool SaveSettingsFileWithoutAsking(const Model& model, const QString& path, Operator& op)
{
    return saveWithoutAsking(model, path, op).saved;
}

void NewSettings(Model& model)
{
    ResetAllConfigurations(model);
    model.settings.CurrentConfiguration = 0;
    MarkSessionSaved(model, QString());
}

QString LastSessionPath(const Model& model)
{
    QString directory = model.StartupDirectory.isEmpty() ? QDir::currentPath() : model.StartupDirectory;
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory + QLatin1String(kLastSessionFileName);
}

QString KeepRejectedLastSession(const QString& path)
{
    const QFileInfo rejected(path);
    if (!rejected.isFile())
        return {};
    const QDir folder = rejected.dir();
    const QString base = rejected.completeBaseName();
    const QString suffix = rejected.suffix().isEmpty() ? QString() : QLatin1Char('.') + rejected.suffix();
    for (int n = 1; n <= kMaxKeptSessions; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1 (unreadable)%2").arg(base, suffix)
                                    : QStringLiteral("%1 (unreadable %2)%3").arg(base).arg(n).arg(suffix);
        const QString kept = folder.filePath(name);
        // rename() never replaces an existing file: an earlier kept copy stays.
        if (!QFileInfo::exists(kept) && QFile::rename(path, kept)) {
            DebugTrace(QStringLiteral("StartupLoad: rejected session kept as ") + kept);
            return kept;
        }
    }
    return {};
}

QString StartupLoadSession(Model& model, Operator& op)
{
    model.StartupLoad = true;
    model.StartupDirectory = QDir::currentPath();
    const QString path = LastSessionPath(model);
    QString kept;
    // The save at exit would replace the only copy of a file that could not be read.
    if (!OpenSettingsFile(model, path, op))
        kept = KeepRejectedLastSession(path);
    // The last session is the program's own file, not one the operator named.
    MarkSessionSaved(model, QString());
    return kept;
}

SaveOutcome ExitSaveSession(Model& model, Operator& op)
{
    model.SilentSave = true;
    const SaveOutcome outcome = saveWithoutAsking(model, LastSessionPath(model), op);
    if (!outcome.saved)
        DebugTrace(QStringLiteral("ExitSave: ") + outcome.path + QStringLiteral(" not written: ") + outcome.reason);
    return outcome;
}

std::optional<SaveOutcome> ExitSaveAsCommand(Model& model, Operator& op)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QString::fromLatin1(kSettingsFileFilter);
    const QString chosen = op.chooseFile(request);
    if (chosen.isEmpty())
        return std::nullopt;
    const QString path = WithSettingsSuffix(chosen);
    // The exit save runs silently; a Save As the operator chose asks and reports as usual.
    const bool silent = model.SilentSave;
    model.SilentSave = false;
    const SaveOutcome outcome = saveAsking(model, path, op);
    model.SilentSave = silent;
    if (outcome.saved)
        sessionWritten(model, path);
    return outcome;
}

SaveOutcome ExitSaveCommand(Model& model, Operator& op)
{
    SaveOutcome outcome = ExitSaveSession(model, op);
    while (!outcome.saved) {
        const QString text = QStringLiteral("The session could not be saved in %1: %2.").arg(outcome.path, outcome.reason)
                             + QStringLiteral("\r\rDo you want to save it under another name?  Yes chooses the "
                                              "file; No exits without saving the session.");
        op.beep();
        if (op.message(text, QString::fromLatin1(kExitSaveFailedTitle), Icon::Exclamation, Buttons::YesNo)
            != Answer::Yes)
            break;
        // A cancelled dialog, or a file that could not be written either (the operator
        // has been told why), brings the question back.
        if (const std::optional<SaveOutcome> other = ExitSaveAsCommand(model, op); other && other->saved)
            outcome = *other;
    }
    return outcome;
}

void TellKeptLastSession(Operator& op, const QString& lastSessionPath, const QString& keptPath)
{
    op.message(QStringLiteral("%1 could not be read, so the program started with the New settings.  The file "
                              "has been kept as %2.")
                   .arg(displayPath(lastSessionPath), displayPath(keptPath)),
               QString::fromLatin1(kKeptLastSessionTitle), Icon::Information);
}

QString CaptionForFile(const QString& path)
{
    return QStringLiteral("Vorantix IV - ") + QFileInfo(path).fileName();
}

bool OpenChosenSettingsFile(Model& model, Operator& op, const QString& path)
{
    const bool read = OpenSettingsFile(model, path, op);
    model.settings.CurrentConfiguration = 0;
    if (read) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        MarkSessionSaved(model, absolute);
        RememberRecentSettingsFile(absolute);
    }
    return read;
}

std::optional<QString> OpenCommand(Model& model, Operator& op)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filter = QString::fromLatin1(kSettingsFileFilter);
    const QString chosen = op.chooseFile(request);
    if (chosen.isEmpty())
        return std::nullopt;
    OpenChosenSettingsFile(model, op, chosen);
    return SessionCaption(model);
}

QString OpenRecentCommand(Model& model, Operator& op, const QString& path)
{
    if (!OpenChosenSettingsFile(model, op, path))
        ForgetRecentSettingsFile(path);
    return SessionCaption(model);
}

std::optional<QString> SaveAsCommand(Model& model, Operator& op)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QString::fromLatin1(kSettingsFileFilter);
    const QString chosen = op.chooseFile(request);
    if (chosen.isEmpty())
        return std::nullopt;
    const QString path = WithSettingsSuffix(chosen);
    if (SaveSettingsFile(model, path, op))
        sessionWritten(model, path);
    return SessionCaption(model);
}

std::optional<QString> SaveCommand(Model& model, Operator& op)
{
    if (model.SessionPath.isEmpty())
        return SaveAsCommand(model, op);
    if (SaveSettingsFileWithoutAsking(model, model.SessionPath, op))
        sessionWritten(model, model.SessionPath);
    return SessionCaption(model);
}

void FactoryDefaultsCommand(Model& model)
{
    const int configuration = model.settings.CurrentConfiguration;
    if (configuration >= 0 && configuration <= 2)
        ApplyFactoryDefaults(model.table, configuration);
}

}  // namespace vx
