/*
 * Maps icon and answer codes to static strings that callers must not free.
 */
#include "Operator.h"

namespace vx {

const char* iconName(Icon icon)
{
    switch (icon) {
    case Icon::None: return "none";
    case Icon::Information: return "information";
    case Icon::Question: return "question";
    case Icon::Exclamation: return "exclamation";
    case Icon::Critical: return "critical";
    }
    // Reached only by a value cast from outside the enumerators, since each named case returns.
    return "?";
}

const char* answerName(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Retry: return "Retry";
    }
    return "?";
}

}  // namespace vx
