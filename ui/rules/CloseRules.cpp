/*
 * Maps the way a dialog was closed to save, ask or discard, and puts the save question through
 * Operator.
 */
#include "CloseRules.h"

#include "config/Operator.h"

#include <QString>

namespace vx {

bool askToSaveChanges(Operator& op)
{
    return op.message(QString::fromLatin1(kSaveQuestionText), QString::fromLatin1(kSaveQuestionTitle),
                      Icon::Exclamation, Buttons::OkCancel)
           == Answer::Ok;
}

StageDialogCloseAction stageDialogCloseAction(bool accepted, bool changed, bool savesUnchanged)
{
    // OK wins over both other flags, so an accepted dialog saves even without changes.
    if (accepted)
        return StageDialogCloseAction::Save;
    if (changed)
        return StageDialogCloseAction::AskToSave;
    return savesUnchanged ? StageDialogCloseAction::Save : StageDialogCloseAction::Discard;
}

}  // namespace vx
