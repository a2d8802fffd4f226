/*
 * Turns settings and paths into the texts of the two tools' command lines. Option strings come
 * from ToolOptions through the VideoArguments and ImageArguments wrappers. Output and
 * temporary-frame paths are built from split file names, and QuotePath wraps each path so that
 * SplitCommandLine gives it back unchanged. The builders only join already quoted pieces with
 * spaces. The temporary-frame helpers give an empty string when there is no temporary folder.
 */
#include "engine/ToolCommandLines.h"

#include "engine/SettingsText.h"
#include "engine/ToolOptions.h"
#include "platform/AsciiText.h"
#include "platform/ProgramFolder.h"
#include "platform/TempFolder.h"

#include <cstdio>

namespace {

// Adds quotes with no escaping, so it is used for fixed option names such as "-i"; paths go
// through QuotePath.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Folder (with '/'), name, and extension (from the last dot of the last component).
void SplitPath(
    const std::string& path, std::string* folder, std::string* name, std::string* extension)
{
    *folder = FolderOf(path);
    // Example: "/v/clip.tar.gz" gives name "clip.tar" and extension ".gz"; a name ".x" gives an
    // empty name and extension ".x".
    std::string file = path.substr(folder->size());
    std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        *name = file;
        extension->clear();
    } else {
        *name = file.substr(0, dot);
        *extension = file.substr(dot);
    }
}

} // namespace

// Index 0 is the fallback, so the loop starts at 1; "01" or " 1" do not match "1".
OutputFormat LookupOutputFormat(const std::string& stored)
{
    // Only the exact index texts count; anything else makes an animation.
    for (std::size_t i = 1; i < std::size(kOutputFormats); ++i)
        if (stored == std::to_string(i))
            return { kOutputFormats[i].Mode, kOutputFormats[i].Extension };
    return { kOutputFormats[0].Mode, kOutputFormats[0].Extension };
}

// The record is the one place that writes the option texts.
std::string VideoArguments(const ConversionSettings& s)
{
    // These wrappers build the options with an empty edit.
    return VideoArguments(BuildToolOptions(s));
}

std::string ImageArguments(const ConversionSettings& s)
{
    return ImageArguments(BuildToolOptions(s));
}

std::string VideoArguments(const ConversionSettings& s, const FileEdit& edit)
{
    return VideoArguments(BuildToolOptions(s, edit));
}

std::string ImageArguments(const ConversionSettings& s, const FileEdit& edit)
{
    return ImageArguments(BuildToolOptions(s, edit));
}

std::string BuildVideoArguments()
{
    return VideoArguments(LoadSettings());
}
std::string BuildImageArguments()
{
    return ImageArguments(LoadSettings());
}

std::string ToolPath(const std::string& baseName)
{
    return ProgramFolder() + baseName + ".dll";
}

std::string OutputPath(
    const std::string& folder, const std::string& input, const std::string& extension)
{
    std::string inFolder, name, inExtension;
    SplitPath(input, &inFolder, &name, &inExtension);
    // Only the input's name is kept: folder "/out/", input "/v/clip.mp4" and extension ".gif" give
    // "/out/clip.gif".
    return folder + name + extension;
}

std::string NumberedOutputPattern(const std::string& outputPath)
{
    std::string folder, name, extension;
    SplitPath(outputPath, &folder, &name, &extension);
    // Example: "/out/clip.jpg" becomes "/out/clip%d.jpg".
    return folder + name + "%d" + extension;
}

std::string TempFramePattern()
{
    const std::string folder = TempFolder();
    return folder.empty() ? std::string() : folder + "DasmereTemp%08d.png";
}

std::string TempFramePath(long long number)
{
    const std::string folder = TempFolder();
    if (folder.empty())
        return {};
    char name[48];
    // %08lld pads the same way as the %08d of TempFramePattern, so number 7 gives the seventh
    // frame's name; 48 bytes hold the prefix, any long long and ".png".
    std::snprintf(name, sizeof name, "DasmereTemp%08lld.png", number);
    return folder + name;
}

std::string FrameWildcard()
{
    const std::string folder = TempFolder();
    return folder.empty() ? std::string() : folder + "DasmereTemp*.png";
}

std::string QuotePath(const std::string& path)
{
    // Backslashes matter only before a quote, so a path with no '"' and no trailing backslash
    // needs no escapes.
    if (path.find('"') == std::string::npos && (path.empty() || path.back() != '\\'))
        return Quoted(path);
    // Backslashes before a quote (or before the closing quote) are doubled, and the
    // quote itself is escaped: the reverse of SplitCommandLine.
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : path) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Each pending backslash is doubled and one more escapes the quote: a\"b becomes
            // "a\\\"b".
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string VideoCommandLine(const std::string& videoTool, const std::string& input,
    const std::string& videoOptions, const std::string& outputPattern)
{
    return QuotePath(videoTool) + " " + Quoted("-i") + " " + QuotePath(input) + " " + videoOptions
        + " " + QuotePath(outputPattern);
}

std::string StillGifImageCommandLine(const std::string& imageTool, const std::string& wildcard,
    const std::string& imageOptions, const std::string& outputPattern)
{
    // The wildcard comes before the options here, but after them in AnimationImageCommandLine.
    return QuotePath(imageTool) + " " + QuotePath(wildcard) + " " + imageOptions + " "
        + QuotePath(outputPattern);
}

std::string AnimationImageCommandLine(const std::string& imageTool, const std::string& imageOptions,
    const std::string& wildcard, const std::string& outputPath)
{
    return QuotePath(imageTool) + " " + imageOptions + " " + QuotePath(wildcard) + " "
        + QuotePath(outputPath);
}
