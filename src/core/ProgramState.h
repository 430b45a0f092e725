#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tamb {

enum class ProgramState { idle, working, done, blocked, error };

inline constexpr std::array<ProgramState, 5> allProgramStates = {
    ProgramState::idle, ProgramState::working, ProgramState::done, ProgramState::blocked, ProgramState::error};

// The lower-case word used on the wire and in the state file.
std::string_view rawValue(ProgramState state);

// Exactly the five lower-case words; anything else ("Working", "busy", "") is no state.
std::optional<ProgramState> programStateFromRaw(std::string_view text);

} // namespace tamb
