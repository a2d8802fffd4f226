/*
 * Turns the console's arguments into a ConsoleOptions and prints their help, both driven by the
 * one table kOptions, whose rows pair an option's name and argument with a taker that checks the
 * value. Most takers store a SettingOverride (a pointer to a ConversionSettings field, the
 * normalised text and the option's name), while a few fill ConsoleOptions fields or its Edit
 * directly. ParseConsoleOptions walks the arguments, finds each row with FindOption, calls its
 * taker, and stops at the first refusal or at -h. ApplyOverrides is called later, with the
 * settings read from the file, to write the overrides in and to check the rules that need the
 * format or the stored start. ConsoleOptionsHelp prints the same rows under their group headings.
 */
#include "cli/ConsoleOptions.h"

#include "engine/SettingsText.h"
#include "engine/ToolCommandLines.h"
#include "platform/AsciiText.h"

#include <cctype>
#include <cstdio>

namespace {

// Compares against '0' to '9' directly, so a byte above 0x7F held in a signed char is simply not a
// digit.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Plain decimal digits: no sign, no blanks, no trailing letters.
bool IsWholeNumber(const std::string& text)
{
    // Nine characters at most keep every accepted value below 1000000000; "0001234567" is ten
    // characters and is refused although its value is small.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

// Digits with at most one point ("15", "0.5", ".5", "2."), no exponent.
bool IsDecimalNumber(const std::string& text)
{
    // Traced: "2." gives 1 digit and 1 point and passes; "." has no digit, "1.2.3" has two points,
    // and "-1" or "1e3" stop at their first other character.
    int digits = 0;
    int points = 0;
    for (char c : text) {
        if (IsDigit(c))
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    // The twelve-digit cap counts digits only, so the point does not use up room; an empty text
    // fails because it has no digit.
    return digits > 0 && digits <= 12 && points <= 1;
}

bool Is(const std::string& text, const char* word)
{
    // Keywords such as default, auto, forever, top and frames go through EqualsIgnoringCase rather
    // than an exact comparison.
    return EqualsIgnoringCase(text, word);
}

void Override(
    ConsoleOptions& o, std::string ConversionSettings::*field, std::string text, const char* option)
{
    // Overrides keep command-line order, and ApplyOverrides assigns them in that order, so when
    // two options write one field the later one stands: --interval 2 --rate 5 both set
    // ImagesPerSecond and the rate wins.
    o.Overrides.push_back({ field, std::move(text), option });
}

// Each taker checks one option's value and records it; an error text says why
// the value is refused (the option's name is put before it).

std::string TakeStart(const std::string& v, ConsoleOptions& o)
{
    // The digit test comes first, so a sign or a fraction is refused here rather than being
    // corrected by the settings file's rules.
    if (!IsWholeNumber(v))
        return "'" + v + "' is not a whole number of seconds (0 or more)";
    // The settings file's rule: the integer value, 0 or more.
    SettingsInput in;
    in.Start = v;
    // Storing NormalisedSettings' Start makes the override the very text the settings file itself
    // would have held for this value.
    Override(o, &ConversionSettings::Start, NormalisedSettings(in).Start, "--start");
    return {};
}

std::string TakeEnd(const std::string& v, ConsoleOptions& o)
{
    // Both keywords store the same "Default", which ApplyOverrides later skips in its start check.
    if (Is(v, "default") || Is(v, "end")) {
        Override(o, &ConversionSettings::End, "Default", "--end");
        return {};
    }
    if (!IsWholeNumber(v))
        return "'" + v + "' is not a whole number of seconds (or default: the end of the video)";
    // Only 0 is refused here: no start can lie before it; the comparison with the real start waits
    // for ApplyOverrides because --start may come later or only from the file.
    if (IntegerValue(v) < 1)
        return "'" + v + "' is not after the start (use default for the end of the video)";
    // Checked against the start once the settings file is read.
    Override(o, &ConversionSettings::End, FormatInteger(IntegerValue(v)), "--end");
    return {};
}

std::string TakeSize(const std::string& v, ConsoleOptions& o)
{
    // The message is joined after "'" + v, so every refusal repeats the whole value as typed.
    const char* bad = "' is not WIDTHxHEIGHT (each 1 to 6000 or auto), auto or default";
    std::string width = "auto";
    std::string height = "auto";
    if (!Is(v, "auto") && !Is(v, "default")) {
        // The first x splits the value: "640x480x2" gives width "640" and height "480x2", and the
        // height then fails the digit test; "x480" gives an empty width, which is refused too.
        const std::size_t x = v.find_first_of("xX");
        if (x == std::string::npos)
            return "'" + v + bad;
        width = v.substr(0, x);
        height = v.substr(x + 1);
    }
    auto side = [](std::string& text) {
        if (Is(text, "auto")) {
            text = "auto";
            return true;
        }
        // The settings file's rule for either side.
        if (!IsWholeNumber(text) || !InRange(kWidthField, IntegerValue(text)))
            return false;
        text = FormatInteger(IntegerValue(text));
        return true;
    };
    if (!side(width) || !side(height))
        return "'" + v + bad;
    // "autoxauto" ends the same as a plain auto: both sides store "Default".
    if (width == "auto" && height == "auto")
        width = height = "Default"; // the size of the video
    Override(o, &ConversionSettings::ResolutionX, width, "--size");
    Override(o, &ConversionSettings::ResolutionY, height, "--size");
    return {};
}

// A real value checked by the settings file's own rules: refused when it is
// no plain number or the rules would store `fallback` in its place.
std::string TakeReal(const std::string& v, ConsoleOptions& o, std::string SettingsInput::*input,
    std::string ConversionSettings::*field, const std::string& fallback, const char* option,
    const std::string& expected)
{
    // The value is passed through the settings file's normalisation first, and a stored result
    // equal to fallback is taken to mean the rules refused it.
    SettingsInput in;
    in.*input = v;
    const std::string stored = NormalisedSettings(in).*field;
    // A value normalising to fallback is refused even when it is a plain number.
    if (!IsDecimalNumber(v) || stored == fallback)
        return "'" + v + "' is not " + expected;
    Override(o, field, stored, option);
    return {};
}

std::string TakeQuality(const std::string& v, ConsoleOptions& o)
{
    // Handled before TakeReal, because "Default" is TakeReal's fallback here and would be refused
    // there.
    if (Is(v, "default")) {
        Override(o, &ConversionSettings::VBRValue, "Default", "--quality");
        return {};
    }
    return TakeReal(v, o, &SettingsInput::VBRValue, &ConversionSettings::VBRValue, "Default",
        "--quality", "a quality scale from 0.01 to 255 (or default)");
}

// The console name of a stored format (its index in the format list).
std::string FormatName(const std::string& stored)
{
    // The settings keep the format as its index in text; an index with no entry comes back quoted,
    // as in "'9'", for the error messages.
    for (std::size_t i = 0; i < std::size(kOutputFormats); ++i)
        if (stored == FormatInteger(static_cast<long long>(i)))
            return kOutputFormats[i].ConsoleName;
    return "'" + stored + "'";
}

std::string TakeFormat(const std::string& v, ConsoleOptions& o)
{
    // The file stores the format's index.
    std::string names;
    // The list of names is built while searching, so on a miss it holds every console name joined
    // by ", " for the message; a match returns before the list is finished.
    for (std::size_t i = 0; i < std::size(kOutputFormats); ++i) {
        if (Is(v, kOutputFormats[i].ConsoleName)) {
            Override(o, &ConversionSettings::FileFormat, FormatInteger(static_cast<long long>(i)),
                "--format");
            return {};
        }
        names += (i == 0 ? "" : ", ") + std::string(kOutputFormats[i].ConsoleName);
    }
    return "'" + v + "' is not one of " + names;
}

std::string TakeLoop(const std::string& v, ConsoleOptions& o)
{
    // forever is stored as 0, the same count that --loop 0 gives.
    if (Is(v, "forever")) {
        Override(o, &ConversionSettings::Loop, "0", "--loop");
        return {};
    }
    if (!IsWholeNumber(v) || !InRange(kLoopField, IntegerValue(v)))
        return "'" + v + "' is not a count from 0 to 1000 (0 or forever: endlessly)";
    SettingsInput in;
    in.Loop = v;
    Override(o, &ConversionSettings::Loop, NormalisedSettings(in).Loop, "--loop");
    return {};
}

// Interval and frame rate share the settings file's range.
std::string Stored2Decimals(const std::string& v)
{
    // Shared by --interval and --rate: the range check uses the typed value, the result is the
    // normalised stored text, and an empty string signals a refusal.
    SettingsInput in;
    in.ImagesPerSecond = v;
    const std::string stored = NormalisedSettings(in).ImagesPerSecond;
    return IsDecimalNumber(v) && InRange(kIntervalField, RealValue(v)) ? stored : std::string();
}

std::string TakeInterval(const std::string& v, ConsoleOptions& o)
{
    const std::string stored = Stored2Decimals(v);
    if (stored.empty())
        return "'" + v + "' is not an interval from 0.01 to 100 seconds";
    Override(o, &ConversionSettings::ImagesPerSecond, stored, "--interval");
    o.IntervalGiven = true;
    return {};
}

std::string TakeRate(const std::string& v, ConsoleOptions& o)
{
    // The rate is checked with the interval's range; since it is 0.01 to 100 both ways, its
    // reciprocal always lies in that range too.
    const std::string rate = Stored2Decimals(v);
    if (rate.empty())
        return "'" + v + "' is not a rate from 0.01 to 100 frames per second";
    // Kept exact rather than at the file's two decimals, so that 15 frames a
    // second reach the video tool as 15.00 and not as 1 / 0.07.
    char interval[64];
    // The reciprocal of the stored rate, with 17 significant digits, is written into
    // ImagesPerSecond, which holds seconds between frames: 15 gives about 0.0666666.
    std::snprintf(interval, sizeof interval, "%.17g", 1.0 / RealValue(rate));
    Override(o, &ConversionSettings::ImagesPerSecond, interval, "--rate");
    o.IntervalGiven = true;
    return {};
}

std::string TakePlaybackRate(const std::string& v, ConsoleOptions& o)
{
    // 0 is the stored "not set": the GIF keeps the video's own timing.
    if (IsDecimalNumber(v) && RealValue(v) == 0) {
        Override(o, &ConversionSettings::TimeDelay, "0.00", "--playback-fps");
        o.PlaybackRateGiven = true;
        return {};
    }
    std::string error = TakeReal(v, o, &SettingsInput::TimeDelay, &ConversionSettings::TimeDelay,
        "0.00", "--playback-fps", "a frame rate from 0.01 to 100 (0: real time)");
    if (error.empty())
        o.PlaybackRateGiven = true;
    return error;
}

std::string TakeGifQuality(const std::string& v, ConsoleOptions& o)
{
    // Kept in its own field rather than as an override, since ApplyOverrides first checks that the
    // format can use it.
    if (!IsWholeNumber(v) || IntegerValue(v) < 1 || IntegerValue(v) > 100)
        return "'" + v + "' is not a GIF quality from 1 (smallest) to 100 (best)";
    o.GifQuality = FormatInteger(IntegerValue(v));
    return {};
}

std::string TakeMaxSize(const std::string& v, ConsoleOptions& o)
{
    // As the window takes it: bytes, or k / kB (1000) or M / MB (1000000), a point allowed.
    long long bytes = 0;
    // ParseByteSize takes the plain number or its k/kB/M/MB suffix.
    if (!ParseByteSize(v, &bytes))
        return "'" + v + "' is not a size in bytes (such as 750k or 2MB; k = 1000, M = 1000000)";
    // No GIF fits under 1 kB: such a budget is a slip, such as "2 MB" read as 2 bytes
    // with "MB" taken for a file.
    if (bytes < 1000)
        return "'" + v + "' is less than 1 kB, which no GIF fits in (write 2MB, not 2 MB)";
    // The image tool takes at most twelve digits; refused here rather than after the frames.
    if (bytes > 999'999'999'999LL)
        return "'" + v + "' is too large a size (at most 999999M)";
    // Written into the settings only by ApplyOverrides, after the format check.
    o.MaxSize = FormatInteger(bytes);
    return {};
}

std::string TakeFitBy(const std::string& v, ConsoleOptions& o)
{
    if (!Is(v, "quality") && !Is(v, "frames"))
        return "'" + v
            + "' is not quality (lower the quality only) or frames (then the frame "
              "rate and size)";
    // Stored in lower case whatever case was typed, so the settings only ever see "frames" or
    // "quality".
    Override(o, &ConversionSettings::FitBy, Is(v, "frames") ? "frames" : "quality", "--fit-by");
    return {};
}

std::string TakeFolder(const std::string& v, ConsoleOptions& o)
{
    // An empty folder is refused here; any other text is kept as given.
    if (v.empty())
        return "the folder name is empty";
    o.OutputFolder = v;
    return {};
}

// The edit's own check for the part of the edit that an option gave, so that a refusal
// names that option's value: "The speed 5 is outside 0.25 to 4."
std::string CheckedPart(const FileEdit& part)
{
    // Traced: a check returning "The speed 5 is outside 0.25 to 4." becomes "the speed 5 is
    // outside 0.25 to 4", and ParseConsoleOptions then puts "--speed: " before it.
    std::string error = CheckFileEdit(part);
    // The check's sentence, without its full stop, after the option's name.
    if (!error.empty() && error.back() == '.')
        error.pop_back();
    // The cast to unsigned char keeps a byte above 0x7F from reaching tolower as a negative value.
    if (!error.empty())
        error[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(error[0])));
    return error;
}

std::string TakeTrim(const std::string& v, ConsoleOptions& o)
{
    // A fresh FileEdit holds only this option's part, so the check cannot fail on what other
    // options set; o.Edit changes only once the part passes, so a refused value leaves the earlier
    // edit as it was.
    FileEdit part;
    if (!ParseTrim(v, &part.TrimStart, &part.TrimEnd))
        return "'" + v
            + "' is not START-END (seconds, or HH:MM:SS.mmm; either side may be left out)";
    if (std::string error = CheckedPart(part); !error.empty())
        return error;
    o.Edit.TrimStart = part.TrimStart;
    o.Edit.TrimEnd = part.TrimEnd;
    return {};
}

std::string TakeCrop(const std::string& v, ConsoleOptions& o)
{
    FileEdit part;
    // ParseCrop's empty result marks text that is not W:H:X:Y.
    part.Crop = ParseCrop(v);
    if (!part.Crop)
        return "'" + v + "' is not W:H:X:Y (whole pixels of the displayed picture)";
    if (std::string error = CheckedPart(part); !error.empty())
        return error;
    o.Edit.Crop = part.Crop;
    return {};
}

std::string TakeSpeed(const std::string& v, ConsoleOptions& o)
{
    // The parsed speed goes through the edit's own check as well before it is kept.
    const std::optional<double> speed = ParseSpeed(v);
    if (!speed)
        return "'" + v + "' is not a speed from 0.25 to 4";
    FileEdit part;
    part.Speed = *speed;
    if (std::string error = CheckedPart(part); !error.empty())
        return error;
    o.Edit.Speed = *speed;
    return {};
}

std::string TakeCaption(const std::string& v, ConsoleOptions& o)
{
    // An empty caption is refused before the edit's check.
    if (v.empty())
        return "the caption is empty";
    FileEdit part;
    part.Caption = v;
    if (std::string error = CheckedPart(part); !error.empty())
        return error;
    o.Edit.Caption = v;
    return {};
}

std::string TakeCaptionPlace(const std::string& v, ConsoleOptions& o)
{
    if (!Is(v, "top") && !Is(v, "bottom"))
        return "'" + v + "' is not top or bottom";
    o.Edit.CaptionAt = Is(v, "top") ? CaptionPlace::Top : CaptionPlace::Bottom;
    // The flag lets ParseConsoleOptions refuse a --caption-at given with no --caption, in
    // whichever order the two come.
    o.CaptionPlaceGiven = true;
    return {};
}

// The headings of --help, in its order.
enum class OptionGroup
{
    Output,
    Timing,
    Shape,
    SizeAndQuality,
    Reporting,
    Other,
};

// One option: its help group, its name as matched by FindOption, its argument's placeholder shown
// by --help, and its taker.
struct OptionRow
{
    OptionGroup Group;
    const char* Name;
    const char* Argument; // nullptr for a switch
    const char* Keys; // the settings keys it stands for, or nullptr
    const char* Help;
    // Returns an empty string on success, or the reason the value is refused; a switch's taker
    // gets an empty value and ignores it.
    std::string (*Take)(const std::string& value, ConsoleOptions& options);
};

// New options go here: the parser and --help both read this table.
const OptionRow kOptions[] = {
    { OptionGroup::Output, "-o", "FOLDER", nullptr,
        "write into FOLDER (default: the current folder)", TakeFolder },
    { OptionGroup::Output, "--mkdir", nullptr, nullptr,
        "make the -o FOLDER (with its parents) when it is missing",
        [](const std::string&, ConsoleOptions& o) {
            // Captureless lambdas convert to the Take function pointer, which is how the switches
            // fit the table.
            o.MakeFolder = true;
            return std::string();
        } },
    { OptionGroup::Timing, "--start", "SECONDS", "Start", "start of the clip", TakeStart },
    { OptionGroup::Timing, "--end", "SECONDS", "End",
        "end of the clip; default: the end of the video", TakeEnd },
    { OptionGroup::SizeAndQuality, "--size", "WxH", "ResolutionX, ResolutionY",
        "frame size, 1 to 6000 each; a side may be auto (keeps the proportions); "
        "auto: the video's size",
        TakeSize },
    { OptionGroup::SizeAndQuality, "--quality", "Q", "VBRValue",
        "JPEG quality scale 0.01 to 255 (2 best); default: the tool's", TakeQuality },
    { OptionGroup::Output, "--format", "FORMAT", "FileFormat",
        "gif, gif-frames (one GIF per frame), jpg, png, bmp, tga, pcx", TakeFormat },
    { OptionGroup::Timing, "--loop", "N", "Loop",
        "replays of the GIF, 0 to 1000; 0 or forever: endlessly", TakeLoop },
    { OptionGroup::Timing, "--interval", "SECONDS", "ImagesPerSecond",
        "seconds of video between two frames taken, 0.01 to 100", TakeInterval },
    { OptionGroup::Timing, "--rate", "FPS", "ImagesPerSecond",
        "frames taken per second of video, 0.01 to 100 (the reciprocal of --interval)", TakeRate },
    { OptionGroup::Timing, "--playback-fps", "FPS", "TimeDelay",
        "frame rate the GIF plays at, 0.01 to 100; 0: real time. Without it the GIF plays "
        "in real time when --rate or --interval is given, else at the settings file's rate",
        TakePlaybackRate },
    { OptionGroup::Shape, "--trim", "START-END", nullptr,
        "convert only this part of each file, in seconds (12.5) or HH:MM:SS.mmm; either side "
        "may be left out (5- or -12.5). In place of --start and --end",
        TakeTrim },
    { OptionGroup::Shape, "--crop", "W:H:X:Y", nullptr,
        "keep a W x H rectangle whose top left corner lies at X,Y of the displayed picture "
        "(before --size scales it); a file whose picture it does not fit fails",
        TakeCrop },
    { OptionGroup::Shape, "--speed", "S", nullptr,
        "play S times as fast, 0.25 to 4: frames are taken S times as far apart and the GIF "
        "keeps its frame rate",
        TakeSpeed },
    { OptionGroup::Shape, "--reverse", nullptr, nullptr, "play the GIF backwards. GIF formats only",
        [](const std::string&, ConsoleOptions& o) {
            // --reverse and --bounce set the same field, so the later of the two on the command
            // line wins.
            o.Edit.Order = FrameOrder::Reverse;
            return std::string();
        } },
    { OptionGroup::Shape, "--bounce", nullptr, nullptr,
        "play the GIF forwards, then backwards (the turning frames once). GIF formats only",
        [](const std::string&, ConsoleOptions& o) {
            o.Edit.Order = FrameOrder::Bounce;
            return std::string();
        } },
    { OptionGroup::Shape, "--caption", "TEXT", nullptr,
        "draw TEXT on every frame, white with a dark outline; up to 200 characters on one or "
        "two lines (a line break in TEXT starts the second)",
        TakeCaption },
    { OptionGroup::Shape, "--caption-at", "PLACE", nullptr,
        "where the caption goes: top or bottom (default)", TakeCaptionPlace },
    { OptionGroup::SizeAndQuality, "--gif-quality", "Q", "GifQuality",
        "GIF size against quality, 1 (smallest) to 100 (best); without it the image tool's "
        "balanced default, the same as 90. GIF formats only",
        TakeGifQuality },
    { OptionGroup::SizeAndQuality, "--max-size", "SIZE", "MaxSize",
        "make each GIF the best that fits in SIZE bytes (k or kB = 1000, M or MB = 1000000; "
        "at least 1k), "
        "lowering the quality as needed; a file that cannot fit even at the lowest quality "
        "fails and nothing is written for it (see --fit-by). Format gif only",
        TakeMaxSize },
    { OptionGroup::SizeAndQuality, "--fit-by", "HOW", "FitBy",
        "when --max-size cannot be met at the lowest quality: quality (the default) fails "
        "the file; frames lowers the frame rate (not below 5 fps, the GIF keeps its length), "
        "then the frame size (not below 120 pixels), and says what it gave up",
        TakeFitBy },
    { OptionGroup::Other, "--estimate", nullptr, nullptr,
        "make no GIF: print for each FILE about how large its GIF would be (and the range "
        "it lies in), its frames and frame size, and how long converting it would take, "
        "from a few short stretches encoded with the same settings. With --max-size, also "
        "whether the GIF made without it would fit",
        [](const std::string&, ConsoleOptions& o) {
            o.Estimate = true;
            return std::string();
        } },
    { OptionGroup::Output, "-n", nullptr, nullptr,
        "no clobber (also --no-clobber): a file whose output exists already in the folder "
        "fails, and the existing file stays as it is; without it such outputs are replaced",
        [](const std::string&, ConsoleOptions& o) {
            // Read by the caller; the console host's no-clobber answer leaves existing outputs and
            // fails the file.
            o.NoClobber = true;
            return std::string();
        } },
    { OptionGroup::Reporting, "--json", nullptr, nullptr,
        "print one JSON object per file and line instead: input, outputs, result (success, "
        "failed, stopped), reason, bytes, frames, seconds, fitted (what --max-size gave up, or "
        "null). A name that is not UTF-8 is an array of its bytes (0 to 255) in place of a "
        "string",
        [](const std::string&, ConsoleOptions& o) {
            // Only a flag here; the JSON reporting itself is set up by the caller.
            o.Json = true;
            return std::string();
        } },
    { OptionGroup::Reporting, "-v", nullptr, nullptr, "also print the tools' command lines",
        [](const std::string&, ConsoleOptions& o) {
            // -v and -q write the same field, so the later one decides the verbosity.
            o.Level = Verbosity::Verbose;
            return std::string();
        } },
    { OptionGroup::Reporting, "-q", nullptr, nullptr, "print only errors and failed files",
        [](const std::string&, ConsoleOptions& o) {
            o.Level = Verbosity::Quiet;
            return std::string();
        } },
    { OptionGroup::Other, "-h", nullptr, nullptr, "show this help (also --help)",
        [](const std::string&, ConsoleOptions& o) {
            // ParseConsoleOptions returns as soon as this is set, leaving the later arguments and
            // the cross-checks unread.
            o.Help = true;
            return std::string();
        } },
};

// An option's lines of --help: its name and argument, then its text wrapped at 79 columns
// after a 24-column head.
std::string HelpLines(const OptionRow& row)
{
    // Traced for -o: the head "  -o FOLDER" is 11 characters, padded to 24, and the help begins in
    // column 25 on the same line.
    std::string text;
    std::string head = std::string("  ") + row.Name;
    if (row.Argument)
        head += std::string(" ") + row.Argument;
    std::string help = row.Help;
    if (row.Keys)
        help += std::string(" [") + row.Keys + "]";
    const std::size_t indent = 24;
    // A head of 24 characters or more goes on a line of its own, so the help text always has at
    // least one blank before it.
    if (head.size() + 1 > indent) {
        text += head + "\n";
        head.clear();
    }
    head.resize(indent, ' ');
    std::string line = head;
    std::size_t pos = 0;
    while (pos < help.size()) {
        std::size_t len = help.size() - pos;
        // A rest that fits is taken whole; otherwise the line breaks at the last space within the
        // 79 columns, and with no such space the rest is printed whole, longer than 79.
        if (line.size() + len > 79) {
            const std::size_t space = help.rfind(' ', pos + 79 - line.size());
            if (space != std::string::npos && space > pos)
                len = space - pos;
        }
        text += line + help.substr(pos, len) + "\n";
        pos += len;
        // The spaces at the break are skipped so that the next line starts with a word under the
        // indent.
        while (pos < help.size() && help[pos] == ' ')
            ++pos;
        line = std::string(indent, ' ');
    }
    return text;
}

const OptionRow* FindOption(const std::string& name)
{
    // Aliases are resolved to the table's names, so --help and --no-clobber behave exactly like -h
    // and -n.
    if (name == "--help")
        return FindOption("-h");
    if (name == "--no-clobber")
        return FindOption("-n");
    // Names match exactly and with case: "-O" is an unknown option.
    for (const OptionRow& row : kOptions)
        if (name == row.Name)
            return &row;
    return nullptr;
}

} // namespace

ParsedConsoleOptions ParseConsoleOptions(const std::vector<std::string>& args)
{
    ParsedConsoleOptions parsed;
    ConsoleOptions& o = parsed.Options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A bare "-" and anything after "--" are files, and so is any argument not starting with
        // '-'.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            o.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value as well as --name value.
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        // Only long options split at the first '=': "--caption=a=b" gives the value "a=b", while
        // "-o=x" is looked up whole and is unknown.
        if (const std::size_t eq = arg.find('=');
            arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        const OptionRow* row = FindOption(name);
        if (!row) {
            parsed.Error = "unknown option " + name;
            return parsed;
        }
        // The next argument is the value even if it starts with '-': "-o -q" makes "-q" the
        // folder.
        if (row->Argument && !inlineValue) {
            if (i + 1 >= args.size()) {
                parsed.Error = name + " needs a value (" + row->Argument + ")";
                return parsed;
            }
            value = args[++i];
        } else if (!row->Argument && inlineValue) {
            parsed.Error = name + " takes no value";
            return parsed;
        }
        // The first refusal ends the parse; the error names the option as typed, so an alias such
        // as --help appears as such.
        if (std::string error = row->Take(value, o); !error.empty()) {
            parsed.Error = name + ": " + error;
            return parsed;
        }
        if (o.Help)
            return parsed;
        // The function pointer tells which row was used; the flag is set only after the value was
        // accepted.
        if (row->Take == TakeStart || row->Take == TakeEnd)
            o.StartOrEndGiven = true;
    }
    // Checked after the loop because options may come in any order.
    if (o.StartOrEndGiven && (o.Edit.TrimStart || o.Edit.TrimEnd))
        parsed.Error = "--trim: takes the place of --start and --end; give one or the others";
    else if (o.CaptionPlaceGiven && o.Edit.Caption.empty())
        parsed.Error = "--caption-at: places a --caption, and none is given";
    return parsed;
}

// Expects the settings already read from the file; an error can come after some overrides have
// already been written into settings.
std::string ApplyOverrides(const ConsoleOptions& options, ConversionSettings& settings)
{
    const char* endOption = nullptr;
    for (const SettingOverride& o : options.Overrides) {
        settings.*(o.Field) = o.Text;
        // The last override of End is remembered so that a later error names the option that set
        // it.
        if (o.Field == &ConversionSettings::End)
            endOption = o.Option;
    }
    // A frame rate stored for the file's interval does not fit another one.
    if (options.IntervalGiven && !options.PlaybackRateGiven)
        settings.TimeDelay = "0.00";
    if (!options.GifQuality.empty() || !options.MaxSize.empty()) {
        // Still images come from the video tool alone; one GIF per frame has no one size.
        const std::string& format = settings.FileFormat;
        const std::string mode = LookupOutputFormat(format).Mode;
        // Mode "No" refuses both GIF options; "StillGIF", one GIF per frame, takes --gif-quality
        // but refuses --max-size, and when both are given the message names --max-size.
        if (mode == "No" || (mode == "StillGIF" && !options.MaxSize.empty())) {
            const char* option = options.MaxSize.empty() ? "--gif-quality" : "--max-size";
            return std::string(option) + ": applies to "
                + (options.MaxSize.empty() ? "GIF output" : "the animated GIF format (gif)")
                + " only, and the format is " + FormatName(format);
        }
        if (!options.GifQuality.empty())
            settings.GifQuality = options.GifQuality;
        if (!options.MaxSize.empty())
            settings.MaxSize = options.MaxSize;
    }
    // The format checked may be the settings file's, not only one given with --format.
    if (options.Edit.Order != FrameOrder::Forward
        && LookupOutputFormat(settings.FileFormat).Mode == std::string("No"))
        return std::string(options.Edit.Order == FrameOrder::Reverse ? "--reverse" : "--bounce")
            + ": applies to GIF output only, and the format is " + FormatName(settings.FileFormat);
    // Checked only when End came from the command line and is a number; a start missing from the
    // settings counts as 0, so --start 10 --end 10 gives "--end: 10 is not after the start (10
    // s)".
    if (endOption && settings.End != "Default") {
        const long long start = IsGiven(settings.Start) ? IntegerValue(settings.Start) : 0;
        if (IntegerValue(settings.End) <= start)
            return std::string(endOption) + ": " + settings.End + " is not after the start ("
                + FormatInteger(start) + " s)";
    }
    return {};
}

std::string ConsoleOptionsHelp()
{
    // This array, not the enum, sets the order of the headings.
    const std::pair<OptionGroup, const char*> headings[] = {
        { OptionGroup::Output, "Output" },
        { OptionGroup::Timing, "Timing" },
        { OptionGroup::Shape, "Shape of each file" },
        { OptionGroup::SizeAndQuality, "Size and quality" },
        { OptionGroup::Reporting, "Reporting" },
        { OptionGroup::Other, "Other" },
    };
    std::string text;
    for (const auto& [group, heading] : headings) {
        // Each heading after the first is preceded by a blank line; a group with no rows would
        // still print its heading.
        text += std::string(text.empty() ? "" : "\n") + heading + ":\n";
        for (const OptionRow& row : kOptions)
            if (row.Group == group)
                text += HelpLines(row);
    }
    return text;
}
