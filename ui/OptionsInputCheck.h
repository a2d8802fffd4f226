#pragma once

#include "engine/Settings.h"

#include <optional>
#include <string>

// The fields of the options dialog that take typed text.
enum class OptionsField
{
    Start,
    End,
    Width,
    Height,
    Quality,
    Interval,
    FrameRate,
    Replay,
    GifQuality,
    SizeLimit,
};

struct OptionsProblem
{
    OptionsField Field;
    std::string Message; // names the field and what it takes
};

// The first field, in the dialog's order, whose text a save would not keep as it means it
// (the saving rules put a default in its place), with a message for the person. Texts are
// taken as the dialog hands them over, blanks around them allowed. A size limit is "None",
// empty, or a size of at least 1 kB; a size of only one side takes "auto" on the other.
std::optional<OptionsProblem> CheckOptionsInput(const SettingsInput& input);
