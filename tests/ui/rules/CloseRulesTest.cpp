// How the dialogs end: the stage dialogs' close rule and the one save question.

#include "ui/rules/CloseRules.h"

#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vx {
namespace {

TEST(StageDialogCloseRule, OkSavesAnyOtherCloseAsksAfterAChangeOnly)
{
    using A = StageDialogCloseAction;
    // accepted, changed, savesUnchanged -> action
    const std::tuple<bool, bool, bool, A> cases[] = {
        {true, true, true, A::Save},         {true, false, true, A::Save},
        {true, true, false, A::Save},        {true, false, false, A::Save},
        {false, true, true, A::AskToSave},   {false, true, false, A::AskToSave},
        {false, false, true, A::Save},       // the unchanged copy is written back
        {false, false, false, A::Discard},   // the tap distribution leaves its records alone
    };
    for (const auto& [accepted, changed, savesUnchanged, action] : cases)
        EXPECT_EQ(stageDialogCloseAction(accepted, changed, savesUnchanged), action)
            << accepted << changed << savesUnchanged;
}

TEST(SaveQuestion, AsksWithItsTextTitleIconAndButtonsAndSavesOnOk)
{
    test::ScriptedOperator op;
    op.answers = {Answer::Ok, Answer::Cancel};
    EXPECT_TRUE(askToSaveChanges(op));
    EXPECT_FALSE(askToSaveChanges(op));
    ASSERT_EQ(op.messages.size(), 2);
    EXPECT_EQ(op.messages[0].text, QStringLiteral("Press OK to save changes or Cancel to discard."));
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Do you want to save your changes ?"));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(op.messages[0].buttons, Buttons::OkCancel);
}

}  // namespace
}  // namespace vx
