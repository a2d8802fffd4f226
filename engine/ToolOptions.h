#pragma once

#include "engine/FileEdit.h"
#include "engine/Settings.h"

#include <optional>
#include <string>

// One file's options for the two tools, as values. The job builds it once from the settings
// and the file's edit; fitting and estimates change values in it; VideoArguments and
// ImageArguments below are the one place that turns it into the tools' option texts.
struct ToolOptions
{
    // False without a settings file: the tools then get no options at all.
    bool Present = false;

    // The video tool.
    std::optional<long long> Start; // whole seconds of the settings ("-ss")
    std::optional<long long> Duration; // whole seconds ("-t")
    // "-s WIDTHxHEIGHT": each side a number as stored, or "auto"; both empty for the video's.
    std::string Width;
    std::string Height;
    std::optional<double> FrameQuality; // "-qscale" of JPEG frames
    double Rate = 1; // frames per second taken ("-r")
    // Estimates and previews: stretches of the clip ("3x8"), empty for the whole clip.
    std::string Segments;

    // The image tool.
    std::optional<long long> Delay; // hundredths of a second per frame
    std::string Loop = "0";
    std::optional<long long> Quality; // 1 (smallest) to 100
    long long MaxSize = 0; // bytes; 0 for no limit
    std::string ExtraImageOptions; // the console program's own, as they are given
    // Estimates: the frames the image tool measures of each stretch ("4,4,4"), empty for a
    // conversion.
    std::string MeasuredFrames;

    // The file's own shape: trim (in the place of Start and Duration), crop, speed, caption
    // and frame order.
    FileEdit Edit;
};

// The options a file gets from `settings` and its edit.
ToolOptions BuildToolOptions(const ConversionSettings& settings, const FileEdit& edit = {});

// The option texts of the two tools (without input and output). With no edit and no limit
// they are the settings' texts of old, byte for byte.
std::string VideoArguments(const ToolOptions& options);
std::string ImageArguments(const ToolOptions& options);

// Whole command lines: the video tool writes frames by `outputPattern`; the image tool makes
// one animation `output` of the frames of `wildcard` ("-" for its standard output).
std::string VideoCommandLine(const std::string& videoTool, const std::string& input,
    const ToolOptions& options, const std::string& outputPattern);
std::string AnimationImageCommandLine(const std::string& imageTool, const ToolOptions& options,
    const std::string& wildcard, const std::string& output);
