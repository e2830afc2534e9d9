// The programming sequence: find the unit, bring its firmware up to date, store the
// panel lock, build the coefficient image and send it.

#include "DeviceCommands.h"

#include "EventPump.h"
#include "FirmwareReports.h"
#include "config/Paths.h"
#include "config/Trace.h"
#include "design/CoefficientImage.h"

#include <QDir>
#include <QFileInfo>

namespace vx {
namespace {

inline constexpr char kProgramTitle[] = "Program All Filters?";
inline constexpr char kProgramQuestion[] =
    "Programming the Vorantix IV updates all 7 filters.  Click Yes if you wish to program all the filters.";
inline constexpr char kCommTitle[] = "Communications Error!";
inline constexpr char kNotFoundText[] =
    "Error Programming Vorantix.  Please make sure the Vorantix is turned ON, the COM Port is set "
    "correctly, and the serial cable is not damaged.  Also make sure that the Tapscope is not running "
    "as the Vorantix IV cannot be programmed when it is running.";
inline constexpr char kLockFailedText[] =
    "Error Programming Vorantix.  Please make sure the Vorantix is turned ON, the COM Port is set "
    "correctly, and the serial cable is not damaged.";
inline constexpr char kFirmwareNoResponseText[] =
    "No response from Vorantix writing firmware.  Please use the Manual Update Firmware option from "
    "the Utilities menu before attempting to program the Vorantix IV again";
inline constexpr char kFirmwareFileTitle[] = "Firmware File Error!";
inline constexpr char kFirmwareFileText[] =
    "Error reading firmware file.  Please contact Brenmoor for a new firmware file.";
inline constexpr char kFirmwareDownloadTitle[] = "Firmware Download Error!";
inline constexpr char kFirmwareTransferText[] =
    "Error transferring firmware file.  Please use the Manual Update Firmware option from the "
    "Utilities menu before attempting to program the Vorantix IV again";
inline constexpr char kFirmwareChecksumText[] =
    "Firmware checksum error.  Please use the Manual Update Firmware option from the Utilities menu "
    "before attempting to program the Vorantix IV again";
inline constexpr char kTempFileTitle[] = "Temporary File Error";
inline constexpr char kSuccessTitle[] = "Success!";
inline constexpr char kSuccessText[] = "Vorantix IV Updated.";
inline constexpr char kAbortedTitle[] = "Aborted Download";
inline constexpr char kUploadCommTitle[] = "Communications Error";
inline constexpr char kCalculationTitle[] = "Filter Calculation Error";
inline constexpr char kNotConfirmedTitle[] = "Filter Checksum Error";
inline constexpr char kNotConfirmedText[] =
    "The Vorantix IV did not confirm the coefficients it received: its filter checksum does not match the "
    "data sent.\rThe filters stored in the Vorantix IV may not be valid.\rProgram the Vorantix IV again.";

// Indexed by configuration number, so the order must match the numbering used in the table;
// ConfigurationCaption does the range check.
const std::array<const char*, kConfigurationCount> kConfigurationCaptions{
    "1 CH Adaptive", "2 CH Adaptive", "1 CH Stereo", "A", "B", "C", "D"};

// The sequence from the port search to the final message; the caller tidies up.
ProgrammingOutcome programSteps(Model& model, ProgrammingRun& run, CommLink& link)
{
    Operator& op = run.op;
    TransferView& view = link.view();

    view.setCommInfoCaption(QStringLiteral("Finding Vorantix IV"));
    // Has to be set before DetermineCOMMPort, which does the search.
    link.port().setDeviceOverride(run.portDevice);
    if (!link.DetermineCOMMPort()) {
        op.message(QString::fromLatin1(kNotFoundText), QString::fromLatin1(kCommTitle), Icon::Critical);
        return ProgrammingOutcome::Failed;
    }

    int16_t errorType = 0;
    // A path given with the run takes precedence over the search of the program's directories.
    const QString firmware = run.firmwarePath.isEmpty() ? AutomaticFirmwarePath() : run.firmwarePath;
    // The false selects the automatic mode: the unit is asked for its version first, and the
    // firmware is sent only if the file's is newer. A current unit passes straight on to the lock
    // settings.
    if (!link.UpdateFirmware(firmware, false, errorType)) {
        const OperatorMessage m = FirmwareFailureMessage(errorType);
        op.message(m.text, m.title, Icon::Critical);
        return ProgrammingOutcome::Failed;
    }

    const ProgramSettings& s = model.settings;
    // Stored and read back before any coefficient is calculated, so a failure here ends the run
    // with the filters not yet touched.
    if (!link.StoreLockSettings(s.PanelLock, s.ModeSwitch, s.InputLevel)) {
        op.message(QString::fromLatin1(kLockFailedText), QString::fromLatin1(kCommTitle), Icon::Critical);
        return ProgrammingOutcome::Failed;
    }

    view.setCaption(QStringLiteral("Transferring Filters"));
    view.setPortLabel(QStringLiteral("Port: COM %1").arg(model.settings.iCommPort));
    view.setCommInfoCaption(QStringLiteral("Calculating Coeffs"));
    if (run.mainWindow)
        run.mainWindow->setPointer(MainWindowHooks::Pointer::ArrowHourglass);

    const QString image = run.imagePath.isEmpty() ? QString::fromLatin1(kFilterImageFileName) : run.imagePath;
    int16_t imageError = 0;
    ImageBuildFailure failure;
    // The calculation runs on this thread, so the first hook lets clicks and repaints through
    // between its steps. It uses pumpPendingEvents because pumpEvents would sleep whenever nothing
    // is pending. The second hook reports a Cancel that such a pump has delivered. Both capture
    // references to objects that outlive the call.
    ImageBuildHooks hooks{[&view]() {
                              pumpPendingEvents();
                              view.pumped();
                          },
                          [&link]() { return link.bDownldCancel; }};
    if (!CreateBinaryFilterFile(model.table, imageError, hooks, image, &failure)) {
        DebugTrace(QStringLiteral("CreateBinaryFilterFile failed, ErrorType %1").arg(imageError));
        // Two causes get a message of their own. Any other code ends the run as Failed with only
        // the trace entry.
        if (imageError == kImageWriteFailed) {
            op.message(QStringLiteral("Error writing temporary file.") + kCR + QStringLiteral("Disk may be full."),
                       QString::fromLatin1(kTempFileTitle), Icon::Critical);
        } else if (imageError == kImageStageFailed) {
            // Saying nothing here would leave the operator guessing why nothing was sent.
            op.message(QStringLiteral("The coefficients of stage %1 of configuration \"%2\" could not be "
                                      "calculated.  Check that stage's settings and program the "
                                      "Vorantix IV again.")
                               .arg(failure.stage)
                               .arg(ConfigurationCaption(failure.configuration))
                           + kCR + QStringLiteral("The filters stored in the Vorantix IV were not changed."),
                       QString::fromLatin1(kCalculationTitle), Icon::Critical);
        }
        return ProgrammingOutcome::Failed;
    }

    // UploadFilterCoeffs takes no path argument; it sends the image named here.
    link.setFilterImagePath(image);
    // Sets errorType afresh, so nothing left from the firmware step can influence the choice of
    // message below.
    if (link.UploadFilterCoeffs(errorType)) {
        op.message(QString::fromLatin1(kSuccessText), QString::fromLatin1(kSuccessTitle), Icon::None);
        return ProgrammingOutcome::Succeeded;
    }
    // A cancel gets this message at whatever step of the upload it came, even before the first
    // data packet. An image file that cannot be read also ends here, since the upload reports it
    // as a failed transfer.
    if (errorType == kLinkCancelled || errorType == kLinkTransferFailed) {
        op.message(QStringLiteral("Programming Aborted!") + kCR
                       + QStringLiteral("Filters stored in Vorantix IV are no longer valid.") + kCR
                       + QStringLiteral("Reprogram the Vorantix IV to update the stored filters."),
                   QString::fromLatin1(kAbortedTitle), Icon::Critical);
    } else if (errorType == kLinkNoResponse || errorType == kLinkPortNotOpen) {  // the line went silent or away
        op.message(QStringLiteral("Communications Error.") + kCR
                       + QStringLiteral("Verify Vorantix is plugged in and cable is not damaged."),
                   QString::fromLatin1(kUploadCommTitle), Icon::Critical);
    } else if (errorType == kLinkNoError) {
        // The unit took the image, but its checksum report does not confirm it: closing
        // the window without a word would look like success.
        op.message(QString::fromLatin1(kNotConfirmedText), QString::fromLatin1(kNotConfirmedTitle), Icon::Critical);
    }
    return ProgrammingOutcome::Failed;
}

}  // namespace

// Only three codes have a text of their own. All others share the checksum text: a wrong checksum,
// a unit that does not report the file's version after the transfer, and also an unreadable unit
// version or a closed port during the update.
OperatorMessage FirmwareFailureMessage(int16_t ErrorType)
{
    switch (ErrorType) {
    case kLinkNoResponse:
        return {QString::fromLatin1(kFirmwareNoResponseText), QString::fromLatin1(kCommTitle)};
    case kLinkFirmwareFileError:
        return {QString::fromLatin1(kFirmwareFileText), QString::fromLatin1(kFirmwareFileTitle)};
    case kLinkTransferFailed:
        return {QString::fromLatin1(kFirmwareTransferText), QString::fromLatin1(kFirmwareDownloadTitle)};
    default:
        return {QString::fromLatin1(kFirmwareChecksumText), QString::fromLatin1(kFirmwareDownloadTitle)};
    }
}

// Looks in the program directory and the program data directory. If neither has the file, the
// result is still a full path in the program directory; opening it then fails, and UpdateFirmware
// reports a firmware file error once the unit has given a readable version.
QString AutomaticFirmwarePath()
{
    const QString found =
        findFileIn({programDirectory(), programDataDirectory()}, QString::fromLatin1(kFirmwareFileName));
    return found.isEmpty() ? QDir(programDirectory()).filePath(QString::fromLatin1(kFirmwareFileName)) : found;
}

// Unlike the automatic path, this one also includes the current directory, listed first. The
// fallback is the bare file name, which again resolves against the current directory.
QString ManualFirmwarePath()
{
    const QString found = findFileIn({QDir::currentPath(), programDirectory(), programDataDirectory()},
                                     QString::fromLatin1(kFirmwareFileName));
    return found.isEmpty() ? QString::fromLatin1(kFirmwareFileName) : found;
}

// Number 0 gives "1 CH Adaptive" and 3 gives "A"; a number outside the table gives an empty string
// instead of reading past its end.
QString ConfigurationCaption(int configuration)
{
    if (configuration < 0 || configuration >= kConfigurationCount)
        return QString();
    return QString::fromLatin1(kConfigurationCaptions[configuration]);
}

// Frames the run: asks the operator, locks the main window, opens the link, lets programSteps do
// the work and restores the window. A refusal returns before anything has been changed. After the
// question there is no further early return, so success and failure both pass through the
// restoring code at the end.
ProgrammingOutcome ProgramVorantix(Model& model, ProgrammingRun& run)
{
    if (run.op.message(QString::fromLatin1(kProgramQuestion), QString::fromLatin1(kProgramTitle),
                       Icon::Question, Buttons::YesNo)
        != Answer::Yes)
        return ProgrammingOutcome::Declined;

    if (run.mainWindow) {
        run.mainWindow->setPointer(MainWindowHooks::Pointer::Hourglass);
        run.mainWindow->setMainWindowEnabled(false);
    }
    // Done before programSteps, so CreateBinaryFilterFile calculates from the normalised table.
    NormaliseAll(model.table);

    ProgrammingOutcome outcome = ProgrammingOutcome::Failed;
    // Stands in when the run brings no view, so the steps can use the view without a null test. It
    // is declared outside the block so that it outlives the link, which holds its address.
    TransferView fallbackView;
    TransferView& view = run.view ? *run.view : fallbackView;
    {
        // A fresh transfer window for every run: Cancel cleared, 57600 baud, port closed.
        CommLink link(model.settings.iCommPort, &view);
        // A view supplied by the caller may still show the state of an earlier run, so caption,
        // Cancel button, progress and packet label are all reset before it appears.
        view.setCaption(QStringLiteral("Transferring Filters"));
        view.setCancelEnabled(true);
        view.setProgressValue(0);
        view.setPacketLabel(QString());
        view.setShown(true);
        // Gives the window a chance to be drawn before the port search begins.
        pumpPendingEvents();
        outcome = programSteps(model, run, link);
    }  // the link goes, and with it the port
    // The closing message is issued inside programSteps, so the transfer window stays up until the
    // operator has been told the result.
    view.setShown(false);
    if (run.mainWindow) {
        run.mainWindow->setPointer(MainWindowHooks::Pointer::Default);
        // The main window is enabled before it is brought to the front, so it can take input again
        // at that point.
        run.mainWindow->setMainWindowEnabled(true);
        run.mainWindow->bringMainWindowToFront();
    }
    return outcome;
}

}  // namespace vx
