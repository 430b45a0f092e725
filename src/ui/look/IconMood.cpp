/*
 * Picks one of three eye moods from the hold decision, the agent rows and whether the hold was
 * refused; the Controller overload only gathers those inputs and passes them on.
 */
#include "ui/look/IconMood.h"

#include "app/Controller.h"
#include "core/AgentRow.h"
#include "core/Policy.h"

namespace tamb {

EyeGlyph::Mood mood(const Decision &decision, const std::vector<AgentRow> &rows, bool holdRefused)
{
    if (!decision.isHolding || holdRefused)
        return EyeGlyph::Mood::resting;
    for (const AgentRow &row : rows)
        if (row.state == ProgramState::blocked && row.holdUntil)
            return EyeGlyph::Mood::attention;
    return EyeGlyph::Mood::awake;
}

EyeGlyph::Mood mood(const Controller &controller)
{
    // The call resolves because holdRefused is declared in the header, although it is defined
    // below.
    return mood(controller.decision(), controller.rows(), holdRefused(controller));
}

bool holdRefused(const Controller &controller)
{
    return controller.holdStanding() == Controller::HoldStanding::refused;
}

} // namespace tamb
