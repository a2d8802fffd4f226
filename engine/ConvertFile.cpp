#include "engine/ConvertFile.h"

#include "engine/FrameFitting.h"
#include "engine/SettingsText.h"
#include "engine/ToolCommandLines.h"
#include "engine/ToolRunner.h"
#include "engine/TrialFile.h"
#include "platform/AsciiText.h"
#include "platform/CHandles.h"
#include "platform/ProgramFolder.h"
#include "platform/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

std::string WithoutToolName(const std::string& line)
{
    for (const char* name : { "video.dll: ", "imgconv.dll: ", "imgconv: " }) {
        const std::string prefix = name;
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
    }
    return line;
}

namespace {

// `keptQuality` (when given) gets the quality a size budget kept, when the tool says it;
// `framesDone` (when given) the frames the tool last said it had done.
bool RunToSuccess(const std::string& commandLine, const std::string& toolName,
    ConversionPhase phase, const ToolObserver& observer, ToolProcesses* owner, std::string* reason,
    int* keptQuality = nullptr, long long* framesDone = nullptr)
{
    if (observer.Started)
        observer.Started(commandLine);
    std::string output; // what the tools print is not used, but for their progress
    std::string lastLine; // a failing tool says why in its last message
    ToolExit exit;
    const ToolLineHandler onLine = [&](const std::string& line) {
        long long done = 0;
        long long expected = 0;
        int trial = 0;
        if (ParseProgressLine(line, &done, &expected, &trial)) {
            if (framesDone)
                *framesDone = done;
            if (observer.Progressed)
                observer.Progressed(phase, done, expected, trial);
            return;
        }
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lastLine = line;
        if (keptQuality)
            ParseKeptQuality(WithoutToolName(line), keptQuality);
        if (observer.Printed)
            observer.Printed(line);
    };
    RunTool(commandLine, output, &exit, onLine, owner);
    if (exit.Succeeded())
        return true;
    if (!lastLine.empty())
        *reason = WithoutToolName(lastLine);
    else if (!exit.Started)
        *reason = toolName + " could not be started";
    else if (exit.Exited)
        *reason = toolName + " ended with status " + std::to_string(exit.ExitCode);
    else
        *reason = toolName + " was ended by signal " + std::to_string(exit.Signal);
    return false;
}

// No static objects here: a background sweep may still run while the process exits.
bool IsTempFrameName(std::string_view name)
{
    constexpr std::string_view prefix = "DasmereTemp";
    constexpr std::string_view suffix = ".png";
    return name.size() >= prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix
        && name.substr(name.size() - suffix.size()) == suffix;
}

long long FileBytes(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// The tools' paths and the temporary frames of one file's conversion.
struct ToolSet
{
    std::string Video;
    std::string Image;
    std::string Pattern;
    std::string Wildcard;
    std::string FirstFrame; // the first frame by Pattern
};

// The image tool could not fit the animation into its -max-size (`reason` says how small it
// got): the frames are taken again, fewer and then smaller, until a GIF fits well. Trials
// are written under hidden names beside the output, and only the last one that fitted is
// renamed into place, once the file has succeeded: a stop or a failure leaves the output as
// it was.
bool FitByLoweringFrames(const std::string& inputPath, const std::string& outputPath,
    const ToolOptions& options, const ToolSet& tools, const std::atomic<bool>& stopped,
    const ToolObserver& observer, ToolProcesses* owner, std::string* reason, std::string* fitted,
    long long* frames)
{
    long long smallest = 0;
    int width = 0;
    int height = 0;
    // The rate as the video tool was given it, to two decimals.
    const double firstRate = std::round(options.Rate * 100) / 100;
    const long long budget = options.MaxSize;
    if (!ParseCannotFit(*reason, &smallest) || budget <= 0 || firstRate <= 0
        || !ReadPngSize(tools.FirstFrame, &width, &height))
        return false;
    const FrameFitting::Step first { firstRate, width, height };
    FrameFitting fitting(budget, first);
    fitting.Record(first, false, smallest);
    int keptQuality = 0;
    FrameFitting::Step last = first;
    std::optional<TrialFile> kept; // the last GIF that fitted
    long long keptFrames = 0; // and the frames it was made from
    std::optional<TrialFile> trial;
    while (const std::optional<FrameFitting::Step> step = fitting.Next()) {
        if (stopped)
            return false;
        trial.emplace(outputPath);
        if (trial->Path().empty()) {
            *reason = trial->Error();
            return false;
        }
        DeleteTempFrames(&stopped);
        ToolOptions trialOptions = options;
        trialOptions.Rate = step->Rate;
        if (step->Width != width || step->Height != height) {
            trialOptions.Width = FormatInteger(step->Width);
            trialOptions.Height = FormatInteger(step->Height);
        }
        // A GIF frame rate of the settings keeps the GIF's length: fewer frames show longer.
        if (options.Delay)
            trialOptions.Delay = std::clamp<long long>(
                std::llround(static_cast<double>(*options.Delay) * firstRate / step->Rate), 1,
                65535);
        long long trialFrames = 0;
        if (!RunToSuccess(VideoCommandLine(tools.Video, inputPath, trialOptions, tools.Pattern),
                "video.dll", ConversionPhase::Frames, observer, owner, reason, nullptr,
                &trialFrames)
            || stopped)
            return false;
        std::string why;
        int quality = 0;
        const bool fits = RunToSuccess(
            AnimationImageCommandLine(tools.Image, trialOptions, tools.Wildcard, trial->Path()),
            "imgconv.dll", ConversionPhase::Gif, observer, owner, &why, &quality);
        if (stopped)
            return false;
        if (fits) {
            fitting.Record(*step, true, FileBytes(trial->Path()));
            keptQuality = quality;
            keptFrames = trialFrames;
            kept = std::move(trial);
        } else if (ParseCannotFit(why, &smallest)) {
            fitting.Record(*step, false, smallest);
            last = *step;
        } else {
            *reason = why;
            return false;
        }
    }
    const std::optional<FrameFitting::Step> keptStep = fitting.Fitted();
    if (!keptStep || !kept) {
        if (!(last == first))
            *reason = "cannot fit in " + FormatInteger(budget) + " bytes even at "
                + fitting.GivenUp(last) + ": the smallest GIF takes " + FormatInteger(smallest)
                + " bytes";
        return false;
    }
    if (stopped)
        return false;
    if (!kept->MoveTo(outputPath)) {
        *reason = "cannot write " + outputPath + ": " + std::strerror(errno);
        return false;
    }
    reason->clear();
    if (frames)
        *frames = keptFrames;
    if (fitted)
        *fitted = "fitted: "
            + (keptQuality > 0 ? "quality " + FormatInteger(keptQuality) + ", " : std::string())
            + fitting.GivenUp(*keptStep);
    return true;
}

} // namespace

void DeleteTempFrames(const std::atomic<bool>* stopped)
{
    DeleteTempFramesIn(TempFolder(), stopped);
}

void DeleteTempFramesIn(const std::string& folder, const std::atomic<bool>* stopped)
{
    if (folder.empty())
        return;
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir)
        return;
    while (dirent* e = ::readdir(dir.get())) {
        if (stopped && *stopped)
            return; // the stop sweeps them away, off the window's thread
        if (IsTempFrameName(e->d_name))
            ::unlinkat(::dirfd(dir.get()), e->d_name, 0);
    }
}

bool ConvertFile(const std::string& inputPath, const std::string& outputPath,
    const ToolOptions& options, const std::string& mode, const std::atomic<bool>& stopped,
    const ToolObserver& observer, ToolProcesses* owner, std::string* reason, bool fitByFrames,
    std::string* fitted, long long* frames)
{
    std::string ignored;
    if (!reason)
        reason = &ignored;
    reason->clear();
    if (fitted)
        fitted->clear();
    if (frames)
        *frames = 0;
    const std::string videoTool = ToolPath("video");
    const std::string imageTool = ToolPath("imgconv");
    if (stopped)
        return false;
    for (const std::string& tool : { videoTool, imageTool }) {
        if (!PathExists(tool)) {
            *reason = tool + " is missing";
            return false;
        }
    }

    if (EqualsIgnoringCase(mode, "No"))
        return RunToSuccess(
            VideoCommandLine(videoTool, inputPath, options, NumberedOutputPattern(outputPath)),
            "video.dll", ConversionPhase::Frames, observer, owner, reason);

    const bool still = EqualsIgnoringCase(mode, "StillGIF");
    const bool animation = EqualsIgnoringCase(mode, "AnimationGIF");
    if (!still && !animation) {
        *reason = "unknown output mode " + mode;
        return false;
    }

    const std::string pattern = TempFramePattern();
    const std::string wildcard = FrameWildcard();
    if (pattern.empty()) {
        *reason = "no private temporary folder";
        return false;
    }
    // Frames left over from an earlier run would slip into this GIF.
    DeleteTempFrames(&stopped);
    bool ok = RunToSuccess(VideoCommandLine(videoTool, inputPath, options, pattern), "video.dll",
        ConversionPhase::Frames, observer, owner, reason);
    // A failed or stopped frame extraction leaves no half GIF behind.
    if (ok && !stopped) {
        const std::string imageLine = still
            ? StillGifImageCommandLine(
                imageTool, wildcard, ImageArguments(options), NumberedOutputPattern(outputPath))
            : AnimationImageCommandLine(imageTool, options, wildcard, outputPath);
        int keptQuality = 0;
        ok = RunToSuccess(
            imageLine, "imgconv.dll", ConversionPhase::Gif, observer, owner, reason, &keptQuality);
        // Below the quality it started from, the budget gave up quality.
        if (ok && fitted && keptQuality > 0 && keptQuality < options.Quality.value_or(90))
            *fitted = "fitted: quality " + FormatInteger(keptQuality);
        if (!ok && animation && fitByFrames && !stopped)
            ok = FitByLoweringFrames(inputPath, outputPath, options,
                { videoTool, imageTool, pattern, wildcard, TempFramePath(1) }, stopped, observer,
                owner, reason, fitted, frames);
    } else {
        ok = false;
    }
    DeleteTempFrames(&stopped);
    return ok;
}
