/*
 * Makes a short preview GIF for an animated-GIF job. It checks the job's mode and that both tools
 * exist, then has the video tool write one stretch of frames as numbered PNGs into a private
 * sample folder. The image tool turns those into preview.gif, which is read whole into `gif`. A
 * set `stopped` ends the work between tool runs.
 */
#include "engine/PreviewGif.h"

#include "engine/SampleFolder.h"
#include "engine/ToolCommandLines.h"
#include "engine/ToolRunner.h"
#include "platform/AsciiText.h"
#include "platform/ProgramFolder.h"

#include <cmath>
#include <fstream>
#include <iterator>

bool MakePreviewGif(const SampleJob& job, double seconds, std::string* gif,
    const std::atomic<bool>& stopped, ToolProcesses* owner, std::string* reason)
{
    std::string ignored;
    // A null `reason` is pointed at a local string, so later writes need no check.
    if (!reason)
        reason = &ignored;
    reason->clear();
    if (!EqualsIgnoringCase(job.Mode, "AnimationGIF")) {
        *reason = "the output format is not an animated GIF";
        return false;
    }
    const std::string videoTool = ToolPath("video");
    const std::string imageTool = ToolPath("imgconv");
    for (const std::string& tool : { videoTool, imageTool }) {
        if (!PathExists(tool)) {
            *reason = tool + " is missing";
            return false;
        }
    }
    const SampleFolder folder;
    if (folder.Path().empty()) {
        *reason = "no private temporary folder";
        return false;
    }
    // The frames of `seconds` at the rate the video tool is given.
    const double rate = std::max(0.001, std::round(job.Options.Rate * 100) / 100);
    // Example: Rate 12.345 rounds to 12.35, and seconds 2 gives lround(24.7) = 25 frames; a tiny
    // product still asks for one frame.
    const long frames = std::max(1L, std::lround(seconds * rate));
    ToolOptions options = job.Options;
    // One stretch of that many frames, e.g. "1x25".
    options.Segments = "1x" + std::to_string(frames);
    const std::string videoLine
        = VideoCommandLine(videoTool, job.Input, options, folder.Path() + "DasmereTemp%08d.png");
    // `stopped` is checked before and after the run, so a stop during the video tool skips the
    // image tool.
    if (stopped || !RunSamplingTool(videoLine, nullptr, owner, reason) || stopped)
        return false;
    const std::string output = folder.Path() + "preview.gif";
    const std::string imageLine = AnimationImageCommandLine(
        imageTool, job.Options, folder.Path() + "DasmereTemp*.png", output);
    if (!RunSamplingTool(imageLine, nullptr, owner, reason) || stopped)
        return false;
    std::ifstream in(output, std::ios::binary);
    // A file that could not be opened reads as empty, which the next check reports.
    gif->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (gif->empty()) {
        *reason = "the preview GIF could not be read";
        return false;
    }
    return true;
}
