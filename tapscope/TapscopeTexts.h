/*
 * Holds the program's wording as character arrays and gives the unit's protocol phrases local
 * names. Several messages are split into parts that the callers join without adding anything
 * between them, so a space at the edge of a part belongs to the sentence. The protocol names refer
 * to the arrays in UnitProtocolTexts.h, so a phrase changed there changes here as well.
 */
#pragma once
// Tapscope's own texts: messages, titles and captions, defined once and used exactly
// as written (double spaces included); and the unit's protocol phrases it speaks.

#include "common/UnitProtocolTexts.h"

namespace vx::tapscope::text {

inline constexpr char kWindowCaption[] = "Vorantix IV Tapscope";
// Joined to the folder given to TapscopeSession::load().
inline constexpr char kSessionFileName[] = "Last Session.vrx";
inline constexpr char kSessionSignature[] = "Vorantix IV";
inline constexpr char kFirmwareFileName[] = "vorantix.fwr";

// Session file.
inline constexpr char kNotValidFile[] = " is not valid file.";
// The message under this title is the file's path followed by kNotValidFile, which is why that
// text begins with a space.
inline constexpr char kFileOpenErrorTitle[] = "File Open Error";

// Port search and link.
inline constexpr char kErrorFinding1[] = "Error Finding Vorantix.  Please make sure the Vorantix is turned ON, the COM";
// Continues kErrorFinding1, which ends in "COM", hence the leading space. This form is for a link
// that fails during the reading cycle.
inline constexpr char kErrorFinding2[] = " Port is set correctly, and the serial cable is not damaged.";
// Used by the start-up search, where a carriage return and the download hint follow; it differs
// from kErrorFinding2 only in the space at the end.
inline constexpr char kErrorFinding2Search[] = " Port is set correctly, and the serial cable is not damaged. ";
inline constexpr char kDownloading1[] = "Filter coefficients may be in the process of downloading from the Filter Download";
inline constexpr char kDownloading2[] = "Utility.  If so, please wait for it to finish then retry.";
inline constexpr char kCommunicationsErrorTitle[] = "Communications Error!";

// Firmware check.
inline constexpr char kFirmwareErrorTitle[] = "Firmware Version Error";
inline constexpr char kNoResponse[] = "No Response from Vorantix";
inline constexpr char kFileReadError[] = "File Read Error";
// The three parts are joined in order; the spaces ending the first two keep the words apart.
inline constexpr char kOldFirmware1[] = "This is not the most current version of firmware. To upgrade the firmware, ";
inline constexpr char kOldFirmware2[] = "close the Tapscope program, start the Ridive Dorovevo Radurer, ";
inline constexpr char kOldFirmware3[] = "and program the filters.  Firmware will be updated during this process";
// Appended to the window caption, giving "Vorantix IV Tapscope - Old Firmware".
inline constexpr char kOldFirmwareTitleSuffix[] = " - Old Firmware";

// Reading cycle.
inline constexpr char kErrorTitle[] = "Error";
// Shown both when a start-up exchange cannot begin its time-out and when the cycle reports the
// same error.
inline constexpr char kTimeoutReentered[] = "SetBeginTimeout re-entered, Fatal Error!";
inline constexpr char kInitiateTransmissionError[] = "Initiate Transmission Error";
inline constexpr char kRetrieveDataError[] = "Retrieve Data Error";

// Lamp captions.
inline constexpr char kRereadData[] = "Reread Data";
// Only the second space sets this caption apart from kRereadData; removing it would make the two
// identical.
inline constexpr char kRereadDataAfterBadData[] = "Reread  Data";
inline constexpr char kReadingData[] = "Reading Data";
inline constexpr char kDisplayDataCaption[] = "Display Data";

// "&COM Port".
inline constexpr char kComPort1[] = "The Vorantix IV uses the same COM port used for filter downloads.  Close";
inline constexpr char kComPort2[] = " the Tapscope, start the Ridive Dorovevo Radurer,";
inline constexpr char kComPort3[] = " make the appropriate COM changes then close the Filter Download ";
inline constexpr char kComPort4[] = " Utility and reopen the Tapscope";
inline constexpr char kComPortTitle[] = "Can't change COM port";

// Help and About.
inline constexpr char kNoHelp[] = "Unable to display Help Contents. There is no Help associated with this project.";
inline constexpr char kSystemInfoUnavailable[] = "System Information Is Unavailable At This Time";
inline constexpr char kAboutCaption[] = "About Vorantix IV Tapscope";
inline constexpr char kProgramTitle[] = "Tapscope";
inline constexpr char kVersion[] = "1.0.1";
inline constexpr char kAboutDescription[] =
    "This utility allow for the viewing of the filter coefficients of each of the filter stages.";

// Protocol phrases: the unit's own (common/UnitProtocolTexts.h), which the
// configuration program and the virtual unit speak too; only the failure byte of a
// coefficient request is Tapscope's alone.
inline constexpr const auto& kCmdReadLock = protocol::kReadLock;
// A reference to const auto keeps the array type with its length, where a plain auto would leave
// only a pointer.
inline constexpr const auto& kLockReplyTag = protocol::kLockReplyTag;
inline constexpr const auto& kCmdFirmwareQuery = protocol::kFirmwareUpdate;
inline constexpr const auto& kFirmwarePrompt = protocol::kFirmwarePrompt;
inline constexpr const auto& kFirmwareVersionLabel = protocol::kFirmwareVersionLabel;
inline constexpr const auto& kDecline = protocol::kNo;
inline constexpr const auto& kCmdReadCoefficients = protocol::kReadCoefficients;
inline constexpr const auto& kCoefficientReplyTag = protocol::kCoefficientReplyTag;
inline constexpr char kHeaderFailureByte[] = " ";

}  // namespace vx::tapscope::text
