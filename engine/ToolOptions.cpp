/*
 * Turns the settings' texts and a file's edit into a typed ToolOptions record, then renders it
 * into the two tools' option strings and whole command lines. BuildToolOptions checks each text
 * with IsGiven and its field's range. When a check fails, the optional is left empty or the
 * field's SaveFallback is used. Callers may change the record between building and rendering. The
 * command-line builders add the segment options before the rendered texts.
 */
#include "engine/ToolOptions.h"

#include "engine/SettingsText.h"
#include "engine/ToolCommandLines.h"
#include "platform/AsciiText.h"

namespace {

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Both name and value are quoted; the values here are numbers or fixed words, while user text goes
// through QuotePath.
std::string Option(const char* name, const std::string& value)
{
    return Quoted(name) + " " + Quoted(value);
}

} // namespace

ToolOptions BuildToolOptions(const ConversionSettings& s, const FileEdit& edit)
{
    ToolOptions o;
    o.Edit = edit;
    // The edit is kept even without a settings file, but Present stays false and both option texts
    // come out empty.
    if (!s.FileExists)
        return o;
    o.Present = true;

    const long long start = IntegerValue(s.Start);
    if (IsGiven(s.Start) && InRange(kStartField, start))
        o.Start = start;
    // Example: Start 5 and End 12 give -t 7; an End at or before the start gives no -t.
    const long long duration = IntegerValue(s.End) - start;
    if (IsGiven(s.End) && duration >= 1)
        o.Duration = duration;

    auto sizeDefault = [](const SettingField& field, const std::string& text) {
        return !IsGiven(text) || !InRange(field, IntegerValue(text));
    };
    // "auto" on one side keeps the picture's proportions; only the console program's --size
    // gives it, the dialog stores numbers.
    auto isAuto = [](const std::string& text) { return EqualsIgnoringCase(text, "auto"); };
    const bool widthSet = !sizeDefault(kWidthField, s.ResolutionX);
    const bool heightSet = !sizeDefault(kHeightField, s.ResolutionY);
    // Example: 640 and 480 give "-s 640x480", and 640 with "auto" gives "640xauto". A missing or
    // out-of-range side, or "auto" on both sides, gives no -s.
    if ((widthSet && heightSet) || (widthSet && isAuto(s.ResolutionY))
        || (isAuto(s.ResolutionX) && heightSet)) {
        o.Width = widthSet ? s.ResolutionX : "auto";
        o.Height = heightSet ? s.ResolutionY : "auto";
    }

    const double quality = RealValue(s.VBRValue);
    // The stored text "Default" counts as unset.
    if (InRange(kQualityField, quality) && IsGiven(s.VBRValue) && s.VBRValue != "Default")
        o.FrameQuality = quality;

    // Frames per second: the reciprocal of the interval, or of its fallback.
    const double interval = RealValue(s.ImagesPerSecond);
    const double seconds = InRange(kIntervalField, interval) && IsGiven(s.ImagesPerSecond)
        ? interval
        : RealValue(kIntervalField.SaveFallback);
    // The field holds seconds between frames: 0.5 gives a rate of 2 frames per second.
    o.Rate = 1.0 / seconds;

    const double rate = RealValue(s.TimeDelay);
    if (InRange(kFrameRateField, rate) && IsGiven(s.TimeDelay))
        o.Delay = static_cast<long long>((1.0 / rate) * 100.0);
    const long long loop = IntegerValue(s.Loop);
    o.Loop = IsGiven(s.Loop) && InRange(kLoopField, loop) ? FormatInteger(loop)
                                                          : std::string(kLoopField.SaveFallback);
    const long long gifQuality = IntegerValue(s.GifQuality);
    if (IsGiven(s.GifQuality) && InRange(kGifQualityField, gifQuality))
        o.Quality = gifQuality;
    // A limit is for one animated GIF; the image tool refuses it for a GIF per frame.
    if (LookupOutputFormat(s.FileFormat).Mode == kOutputFormats[0].Mode)
        o.MaxSize = MaxSizeBytes(s);
    o.ExtraImageOptions = s.ExtraImageOptions;
    return o;
}

std::string VideoArguments(const ToolOptions& o)
{
    if (!o.Present)
        return {};
    const FileEdit& edit = o.Edit;
    // A trim takes the place of the settings' whole seconds; its end follows the rate, as
    // the video tool's -to, which refuses an end past the end of the video.
    const bool trimmed = edit.TrimStart || edit.TrimEnd;
    std::string startPiece;
    std::string durationPiece;
    if (trimmed) {
        // With a trim, -ss comes from its start (0 when only the end is trimmed) and -t is left
        // out; the end is added as -to below.
        startPiece = Option("-ss", FormatClipTime(edit.TrimStart.value_or(0.0)));
    } else {
        if (o.Start)
            startPiece = Option("-ss", FormatInteger(*o.Start));
        if (o.Duration)
            durationPiece = Option("-t", FormatInteger(*o.Duration));
    }
    const std::string sizePiece
        = o.Width.empty() || o.Height.empty() ? "" : Option("-s", o.Width + "x" + o.Height) + " ";
    const std::string qualityPiece
        = o.FrameQuality ? Option("-qscale", FormatFixed2(*o.FrameQuality)) : "";
    // Empty pieces still get their separating spaces, and sizePiece has one of its own, so the
    // layout stays the same whatever is set.
    std::string text = Quoted("-y") + " " + startPiece + " " + durationPiece + " " + sizePiece + " "
        + qualityPiece + " " + Option("-r", FormatFixed2(o.Rate));

    if (edit.TrimEnd)
        text += " " + Option("-to", FormatClipTime(*edit.TrimEnd));
    // A speed of exactly 1.0 adds nothing, so an unedited file keeps the text it would have with
    // no edit.
    if (edit.Speed != 1.0)
        text += " " + Option("-speed", FormatClipTime(edit.Speed));
    if (edit.Crop) {
        const CropRect& c = *edit.Crop;
        text += " "
            + Option("-crop",
                std::to_string(c.Width) + ":" + std::to_string(c.Height) + ":" + std::to_string(c.X)
                    + ":" + std::to_string(c.Y));
    }
    if (!edit.Caption.empty()) {
        // The caption is user text, so QuotePath escapes any quotes and backslashes in it.
        text += " " + Quoted("-caption") + " " + QuotePath(edit.Caption);
        text += " " + Option("-captionat", edit.CaptionAt == CaptionPlace::Top ? "top" : "bottom");
        if (edit.CaptionFrom)
            text += " " + Option("-captionfrom", FormatClipTime(*edit.CaptionFrom));
        if (edit.CaptionTo)
            text += " " + Option("-captionto", FormatClipTime(*edit.CaptionTo));
    }
    return text;
}

std::string ImageArguments(const ToolOptions& o)
{
    if (!o.Present)
        return {};
    // Without a delay the text starts with a space before -loop, which is always present with the
    // stored or fallback count.
    std::string text = (o.Delay ? Option("-delay", FormatInteger(*o.Delay)) : "") + " "
        + Option("-loop", o.Loop);
    // The GIF group's options come only when set, so that without them the line is as it was.
    if (o.Quality)
        text += " " + Option("-quality", FormatInteger(*o.Quality));
    if (o.MaxSize > 0)
        text += " " + Option("-max-size", FormatInteger(o.MaxSize));
    if (!o.ExtraImageOptions.empty())
        text += " " + o.ExtraImageOptions;
    if (o.Edit.Order != FrameOrder::Forward)
        text += " " + Option("-order", o.Edit.Order == FrameOrder::Reverse ? "reverse" : "bounce");
    return text;
}

std::string VideoCommandLine(const std::string& videoTool, const std::string& input,
    const ToolOptions& options, const std::string& outputPattern)
{
    std::string line = QuotePath(videoTool);
    // The segment option goes straight after the tool, before "-i", and only when Segments is set.
    if (!options.Segments.empty())
        line += " " + Option("-segments", options.Segments);
    return line + " " + Quoted("-i") + " " + QuotePath(input) + " " + VideoArguments(options) + " "
        + QuotePath(outputPattern);
}

std::string AnimationImageCommandLine(const std::string& imageTool, const ToolOptions& options,
    const std::string& wildcard, const std::string& output)
{
    std::string line = QuotePath(imageTool);
    // MeasuredFrames is passed under the same "-segments" name, ahead of the image options.
    if (!options.MeasuredFrames.empty())
        line += " " + Option("-segments", options.MeasuredFrames);
    return line + " " + ImageArguments(options) + " " + QuotePath(wildcard) + " "
        + QuotePath(output);
}
