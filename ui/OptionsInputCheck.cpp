/*
 * Checks the text fields of the options dialog and reports the first one that fails, together with
 * its field tag and a message. Small helpers parse without throwing: Trimmed strips spaces and
 * tabs, WholeNumber and DecimalNumber accept only plain digits, and the range checks go through
 * InRange with the settings' field constants. Checks run top to bottom and return at the first
 * failure, so a later field is reported only once every earlier one passes.
 */
#include "ui/OptionsInputCheck.h"

#include "engine/SettingsText.h"
#include "platform/AsciiText.h"

#include <climits>

namespace {

// Only spaces and tabs are stripped, from both ends; text made only of blanks gives an empty
// string.
std::string Trimmed(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Empty text is refused so that "" never counts as a number; signs, points and blanks all fail.
bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Digits only, and no more than the settings can hold: a longer number would be cut.
std::optional<long long> WholeNumber(const std::string& typed)
{
    const std::string text = Trimmed(typed);
    // With digits only and at most 10 of them, stoll cannot throw: "2147483648" passes the length
    // check and is then refused as above INT_MAX.
    if (!AllDigits(text) || text.size() > 10)
        return std::nullopt;
    const long long value = std::stoll(text);
    if (value > INT_MAX)
        return std::nullopt;
    return value;
}

// Digits with at most one point ("2", "2.5", ".5", "2."); no sign, exponent or comma.
std::optional<double> DecimalNumber(const std::string& typed)
{
    const std::string text = Trimmed(typed);
    // substr(0, npos) keeps the whole text when there is no point; "2." gives whole "2" and empty
    // fraction, "." gives both empty, and "1.2.3" fails because "2.3" is not all digits.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction
        = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction)))
        return std::nullopt;
    // A leading zero is added when the whole part is empty, so ".5" is read as "0.5".
    return RealValue(whole.empty() ? "0" + text : text);
}

bool IsWord(const std::string& typed, const char* word)
{
    return EqualsIgnoringCase(Trimmed(typed), word);
}

// Records which forms a side's text matched; CheckOptionsInput needs at least one of them to be
// set.
struct Size
{
    bool Number = false;
    bool Auto = false;
    bool Default = false;
};

Size SizeSide(const std::string& typed)
{
    const std::optional<long long> value = WholeNumber(typed);
    // IsWord ignores case, so "AUTO" and "default" also match.
    return { value && InRange(kWidthField, static_cast<double>(*value)), IsWord(typed, "auto"),
        IsWord(typed, "Default") };
}

OptionsProblem Problem(OptionsField field, std::string message)
{
    return { field, std::move(message) };
}

} // namespace

std::optional<OptionsProblem> CheckOptionsInput(const SettingsInput& in)
{
    // Start is always required as a number, and 0 is allowed.
    const std::optional<long long> start = WholeNumber(in.Start);
    if (!start)
        return Problem(OptionsField::Start, "Start must be a whole number of seconds, 0 or more.");

    if (!IsWord(in.End, "Default")) {
        const std::optional<long long> end = WholeNumber(in.End);
        // End must be greater than Start: with Start 5 the message asks for 6 or more.
        if (!end || *end <= *start)
            return Problem(OptionsField::End,
                "End must be Default (the end of the video) or a whole number of seconds, "
                    + FormatInteger(*start + 1) + " or more.");
    }

    const Size width = SizeSide(in.ResolutionX);
    const Size height = SizeSide(in.ResolutionY);
    const char* const sideRange = " must be 1 to 6000 pixels, auto or Default.";
    if (!width.Number && !width.Auto && !width.Default)
        return Problem(OptionsField::Width, std::string("Width") + sideRange);
    if (!height.Number && !height.Auto && !height.Default)
        return Problem(OptionsField::Height, std::string("Height") + sideRange);
    // "Default" on one side alone would drop the other side's number.
    if (width.Number && height.Default)
        return Problem(OptionsField::Height,
            "With a Width set, Height must be 1 to 6000 pixels, or auto to keep the "
            "proportions.");
    if (height.Number && width.Default)
        return Problem(OptionsField::Width,
            "With a Height set, Width must be 1 to 6000 pixels, or auto to keep the "
            "proportions.");

    if (!IsWord(in.VBRValue, "Default")) {
        const std::optional<double> quality = DecimalNumber(in.VBRValue);
        if (!quality || !InRange(kQualityField, *quality))
            return Problem(OptionsField::Quality, "Quality must be 0.01 to 255, or Default.");
    }

    const std::optional<double> interval = DecimalNumber(in.ImagesPerSecond);
    if (!interval || !InRange(kIntervalField, *interval))
        return Problem(OptionsField::Interval, "Interval must be 0.01 to 100 seconds.");

    // 0 leaves the frame delay to the image tool.
    const std::optional<double> rate = DecimalNumber(in.TimeDelay);
    // A rate of exactly 0 is accepted even though it lies outside the InRange bounds.
    if (!rate || (*rate != 0 && !InRange(kFrameRateField, *rate)))
        return Problem(OptionsField::FrameRate,
            "GIF Frame Rate must be 0.01 to 100, or 0 for the image tool's own.");

    // 0 is the list's first entry.
    if (Trimmed(in.Loop) != "Infinite Loop") {
        // "Infinite Loop" must match exactly after trimming, with case counted, unlike the other
        // words checked here.
        const std::optional<long long> loop = WholeNumber(in.Loop);
        if (!loop || !InRange(kLoopField, static_cast<double>(*loop)))
            return Problem(
                OptionsField::Replay, "GIF Replay Times must be Infinite Loop or 1 to 1000.");
    }

    if (!IsWord(in.GifQuality, "Default")) {
        const std::optional<long long> quality = WholeNumber(in.GifQuality);
        if (!quality || !InRange(kGifQualityField, static_cast<double>(*quality)))
            return Problem(OptionsField::GifQuality, "GIF quality must be 1 to 100, or Default.");
    }

    // A budget under 1 kB cannot hold a GIF's header and one frame: it is a typing slip.
    long long bytes = 0;
    // Empty or "None" passes; any other text must parse as a byte size of at least 1000 that is
    // also inside the field's range.
    if (!Trimmed(in.MaxSize).empty() && !IsWord(in.MaxSize, "None")
        && !(ParseByteSize(in.MaxSize, &bytes) && bytes >= 1000
            && InRange(kMaxSizeField, static_cast<double>(bytes))))
        return Problem(OptionsField::SizeLimit,
            "Size limit must be None, a preset, or a size from 1 kB to 999999 MB, such as 750k "
            "or 2 MB.");
    // An empty result means every field passed.
    return std::nullopt;
}
