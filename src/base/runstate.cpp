/*
 * One static record, overwritten in place on reset, so references to it stay valid.
 */
#include "base/runstate.h"

RunState &runState()
{
    static RunState state;
    return state;
}

void resetRunState()
{
    runState() = RunState{};
}
