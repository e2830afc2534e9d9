#pragma once
// How the configuration program's dialogs end: the one save question, and the stage
// dialogs' close rule.

namespace vx {

class Operator;

inline constexpr char kSaveQuestionText[] = "Press OK to save changes or Cancel to discard.";
inline constexpr char kSaveQuestionTitle[] = "Do you want to save your changes ?";

// Asks the save question (exclamation, OK and Cancel); true when OK saves.
bool askToSaveChanges(Operator& op);

// A stage dialog's close: OK saves at once. Cancel, Escape and the close box ask the
// save question when the working copy differs from the record; when it does not, the
// stage dialogs write it back without a word (`savesUnchanged`), while the tap
// distribution, whose save also normalises both stages, leaves the records alone.
enum class StageDialogCloseAction { Save, AskToSave, Discard };
StageDialogCloseAction stageDialogCloseAction(bool accepted, bool changed, bool savesUnchanged);

}  // namespace vx
