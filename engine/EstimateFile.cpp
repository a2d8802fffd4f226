/*
 * Estimates how large an animated GIF conversion would be by encoding a few short stretches of the
 * file instead of all of it. SampleJobFor gets the same options the conversion job builder would
 * give, with the frames kept in forward order. EstimateFile checks the job, both tools and a
 * private temporary folder. It then runs the video tool once to extract the stretches' frames and
 * the image tool once to encode them, both through RunSamplingTool. The two tools' printed lines
 * are read into SegmentSamples and scaled to the whole file, and a bounce is counted only at the
 * end.
 */
#include "engine/EstimateFile.h"

#include "engine/ConversionJob.h"
#include "engine/ConvertFile.h"
#include "engine/SampleFolder.h"
#include "engine/ToolCommandLines.h"
#include "engine/ToolRunner.h"
#include "platform/AsciiText.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

bool RunSamplingTool(
    const std::string& commandLine, std::string* output, ToolProcesses* owner, std::string* reason)
{
    // Takes the output when the caller passes no `output`, so RunTool always has somewhere to
    // write.
    std::string ignored;
    ToolExit exit;
    std::string lastLine;
    RunTool(
        commandLine, output ? *output : ignored, &exit,
        [&](const std::string& line) {
            // Only lines with something besides blanks replace `lastLine`, so a trailing empty
            // line cannot hide the tool's real message.
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                lastLine = line;
        },
        owner);
    if (exit.Succeeded())
        return true;
    *reason = lastLine.empty() ? "a tool failed" : WithoutToolName(lastLine);
    return false;
}

SampleJob SampleJobFor(
    const std::string& input, const ConversionSettings& settings, const FileEdit& edit)
{
    // The stretches are encoded in their own order; a bounce is counted afterwards.
    FileEdit forward = edit;
    // The options are built for forward order so each stretch is encoded as it plays; the edit's
    // own order is kept in `sample.Order` for EstimateFile to scale afterwards.
    forward.Order = FrameOrder::Forward;
    const ConversionJob job = BuildConversionJob({ input }, { forward }, "/", settings);
    SampleJob sample;
    sample.Order = edit.Order;
    sample.Input = input;
    sample.Mode = job.Mode;
    // With no entry, the sample keeps default options and an empty refusal.
    if (!job.Entries.empty()) {
        sample.Options = job.Entries[0].Options;
        sample.Refusal = job.Entries[0].Refusal;
    }
    return sample;
}

SamplePlan DefaultSamplePlan()
{
    SamplePlan plan;
    if (const char* text = std::getenv("SABLEWICK_ESTIMATE_SEGMENTS")) {
        int count = 0;
        int frames = 0;
        int measured = 0;
        // "5x12/6" fills all three fields; "3x8" fills two and leaves `measured` at 0, which the
        // header calls all frames. Text with values out of range keeps the default plan of 3
        // stretches of 8 frames with 4 measured.
        const int fields = std::sscanf(text, "%dx%d/%d", &count, &frames, &measured);
        if (fields >= 2 && count >= 1 && count <= 64 && frames >= 2 && frames <= 1000
            && measured >= 0)
            plan = { count, frames, measured };
    }
    return plan;
}

GifEstimate EstimateFile(const SampleJob& job, const std::atomic<bool>& stopped,
    ToolProcesses* owner, std::string* reason, SamplePlan plan)
{
    std::string ignored;
    // Redirects a null `reason` to a local string, so the later writes need no checks.
    if (!reason)
        reason = &ignored;
    reason->clear();
    if (!job.Refusal.empty()) {
        *reason = job.Refusal;
        return {};
    }
    if (!EqualsIgnoringCase(job.Mode, "AnimationGIF")) {
        *reason = "only an animated GIF is estimated";
        return {};
    }
    const std::string videoTool = ToolPath("video");
    const std::string imageTool = ToolPath("imgconv");
    for (const std::string& tool : { videoTool, imageTool }) {
        if (!PathExists(tool)) {
            *reason = tool + " is missing";
            return {};
        }
    }
    const SampleFolder folder;
    if (folder.Path().empty()) {
        *reason = "no private temporary folder";
        return {};
    }
    // A stop that is already set means no tool is started at all.
    if (stopped)
        return {};

    ToolOptions options = job.Options;
    // With the default plan this is "3x8", three stretches of eight frames each.
    options.Segments = std::to_string(plan.Count) + "x" + std::to_string(plan.Frames);
    const std::string videoLine
        = VideoCommandLine(videoTool, job.Input, options, folder.Path() + "DasmereTemp%08d.png");
    std::string videoOutput;
    if (!RunSamplingTool(videoLine, &videoOutput, owner, reason) || stopped)
        return {};

    // The stretches' frame counts tell the image tool where each one ends.
    const std::string counts = SegmentSamples::FrameCounts(videoOutput, plan.Measured);
    // An empty list means the video tool's output named no stretches, so nothing can be encoded.
    if (counts.empty()) {
        *reason = "the video tool told no stretches";
        return {};
    }
    options.MeasuredFrames = counts;
    const std::string imageLine
        = AnimationImageCommandLine(imageTool, options, folder.Path() + "DasmereTemp*.png", "-");
    std::string imageOutput;
    if (!RunSamplingTool(imageLine, &imageOutput, owner, reason) || stopped)
        return {};
    SegmentSamples samples;
    if (!SegmentSamples::FromToolOutput(videoOutput, imageOutput, &samples)) {
        *reason = "the tools' lines could not be read";
        return {};
    }
    // The image tool spreads a conversion's frames over the cores, as many as 16.
    const unsigned cores = std::thread::hardware_concurrency();
    GifEstimate estimate = GifEstimate::FromSamples(
        samples, cores == 0 ? 2 : static_cast<int>(std::min(cores, 16u)));
    // Back and forth: the way back shows every frame but the two turning ones again, each
    // holding about as much change as on the way out.
    if (estimate.Valid && job.Order == FrameOrder::Bounce && estimate.Frames > 2) {
        // With 10 frames the factor is (20 - 2) / 10 = 1.8, so 1,000,000 bytes become 1,800,000
        // and the frame count becomes 18; the range and the length scale by the same factor.
        const double n = static_cast<double>(estimate.Frames);
        const double factor = (2 * n - 2) / n;
        const auto scaled = [factor](long long v) { return std::llround(v * factor); };
        estimate.Bytes = scaled(estimate.Bytes);
        estimate.Low = scaled(estimate.Low);
        estimate.High = scaled(estimate.High);
        estimate.Frames = 2 * estimate.Frames - 2;
        estimate.Seconds *= factor;
    }
    return estimate;
}
