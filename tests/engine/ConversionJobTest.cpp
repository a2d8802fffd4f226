/*
 * Tests how BuildConversionJob names each entry's output path, and how OutputsCollide and
 * OutputExists judge a clash. Each case passes an input list and a format code ("0", "1" or "2")
 * to BuildConversionJob, collects the OutputPath of each entry in order, and compares the result
 * with the expected list. Two tests build a temporary folder with mkdtemp, fill it with files and
 * links, and delete it with remove_all at the end. The last test checks that per-file edits change
 * only each entry's options or refusal, never its output path or the job's mode.
 */
#include "engine/ConversionJob.h"
#include "engine/ToolCommandLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace {

// One row of a naming table: the expected outputs match the inputs one for one and in the same
// order, and name is printed when the row fails.
struct NamingCase
{
    const char* name;
    std::string format; // the stored FileFormat: 0 animation, 1 per-frame GIF, 2 JPEG
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
};

// Format "0" clashes only on equal names. Formats "1" and "2" write numbered frames, so a name
// followed by digits clashes too: with a and a1, frame 11 of a and frame 1 of a1 are both a11.jpg,
// so the second input gets " (2)". The first input keeps its plain name, and later ones take the
// next free " (n)".
TEST(ConversionJob, OutputsThatWouldShareAFileGetTheNextFreeSuffix)
{
    const std::vector<NamingCase> cases = {
        {"animation, same name", "0", {"/x/a.mp4", "/y/a.avi"}, {"/o/a.gif", "/o/a (2).gif"}},
        {"animation, digits differ", "0", {"/x/a.mp4", "/x/a1.mp4"}, {"/o/a.gif", "/o/a1.gif"}},
        {"frames: a + 11 is a1 + 1", "2", {"/x/a.mp4", "/x/a1.mp4"}, {"/o/a.jpg", "/o/a1 (2).jpg"}},
        {"frames: the other way round", "1", {"/x/a1.mp4", "/x/a.mp4"},
         {"/o/a1.gif", "/o/a (2).gif"}},
        {"frames: several digits", "2", {"/x/clip.mp4", "/x/clip20.mp4"},
         {"/o/clip.jpg", "/o/clip20 (2).jpg"}},
        {"frames: a leading zero is no frame number", "2", {"/x/a.mp4", "/x/a0.mp4"},
         {"/o/a.jpg", "/o/a0.jpg"}},
        {"frames: letters after the name", "2", {"/x/a.mp4", "/x/ab.mp4", "/x/a1b.mp4"},
         {"/o/a.jpg", "/o/ab.jpg", "/o/a1b.jpg"}},
        {"frames: three of one name", "1", {"/x/a.mp4", "/y/a.mp4", "/z/a.mp4"},
         {"/o/a.gif", "/o/a (2).gif", "/o/a (3).gif"}},
        {"frames: no extension", "2", {"/x/v", "/x/v7"}, {"/o/v.jpg", "/o/v7 (2).jpg"}},
    };
    for (const NamingCase& c : cases) {
        // Every row writes into "/o/" with no tool options, so only the inputs and the format
        // decide the names.
        const ConversionJob job = BuildConversionJob(c.inputs, "/o/", c.format, {});
        std::vector<std::string> outputs;
        for (const ConversionEntry& e : job.Entries)
            outputs.push_back(e.OutputPath);
        EXPECT_EQ(outputs, c.outputs) << c.name;
    }
}

// Each row gives OutputsCollide(a, b, numbered). Without numbering only equal paths clash. With
// numbering, a path clashes when it is the other's name plus digits that do not start with 0, in
// the same folder and with the same extension; "a (2)3.gif" is frame 3 of "a (2).gif".
TEST(ConversionJob, CollisionRule)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool numbered;
        bool collide;
    };
    // The a/a1 pair appears in both orders, so the rule does not depend on which path comes first.
    for (const Case& c : std::vector<Case> {
             {"/o/a.gif", "/o/a.gif", false, true},
             {"/o/a.gif", "/o/a1.gif", false, false},
             {"/o/a.gif", "/o/a1.gif", true, true},
             {"/o/a1.gif", "/o/a.gif", true, true},
             {"/o/a.gif", "/o/a01.gif", true, false},
             {"/o/a.gif", "/o/a1.jpg", true, false},
             {"/o/a.gif", "/p/a1.gif", true, false},
             {"/o/a (2).gif", "/o/a (2)3.gif", true, true},
         })
        EXPECT_EQ(OutputsCollide(c.a, c.b, c.numbered), c.collide) << c.a << " " << c.b;
}

// An input in the output folder is never the output of the same job, whatever
// name leads to it: converting anim.gif into its own folder used to replace it.
TEST(ConversionJob, OutputsNeverLandOnAnInput)
{
    namespace fs = std::filesystem;
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char dir[] = "/tmp/jobnamesXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const fs::path root = dir;
    fs::create_directories(root / "o");
    // alias is a directory link to o, so alias/anim.gif and o/anim.gif are the same file under two
    // names.
    fs::create_directory_symlink(root / "o", root / "alias");
    // These files are what the rows point at; clip3.jpg is both an input and frame 3 of clip's
    // numbered output.
    for (const char* name : { "anim.gif", "clip3.jpg", "other.mp4" })
        std::ofstream(root / "o" / name) << "data";
    const std::string o = (root / "o").string() + "/";
    const std::string alias = (root / "alias").string() + "/";

    // A name that is an input, or that reaches an input through the link, moves on to " (2)". A
    // file elsewhere with the same name does not count. In frame mode, anim.gif is no frame of
    // anim%d.gif, so its plain name stays.
    const std::vector<NamingCase> cases = {
        {"animation: the input itself", "0", {o + "anim.gif"}, {o + "anim (2).gif"}},
        {"animation: the input reached through a linked folder", "0", {alias + "anim.gif"},
         {o + "anim (2).gif"}},
        {"animation: another input's output on it", "0", {o + "anim.mp4", o + "anim.gif"},
         {o + "anim (2).gif", o + "anim (3).gif"}},
        {"animation: an input elsewhere of the same name", "0", {"/nowhere/anim.gif"},
         {o + "anim.gif"}},
        {"frames: an input is one of the frames", "2", {o + "clip.mp4", o + "clip3.jpg"},
         {o + "clip (2).jpg", o + "clip3.jpg"}},
        {"frames: an input of the output's own name is no frame", "1", {o + "anim.gif"},
         {o + "anim.gif"}},
        {"no input in the folder", "0", {o + "other.mp4"}, {o + "other.gif"}},
    };
    for (const NamingCase& c : cases) {
        const ConversionJob job = BuildConversionJob(c.inputs, o, c.format, {});
        std::vector<std::string> outputs;
        for (const ConversionEntry& e : job.Entries)
            outputs.push_back(e.OutputPath);
        EXPECT_EQ(outputs, c.outputs) << c.name;
    }
    // EXPECT failures do not leave the test early, so the folder is removed after every row has
    // run.
    fs::remove_all(root);
}

// Files a user already has in the folder: what exists, and Keep Both's names
// beside them (an input of the job stays untouched either way).
TEST(ConversionJob, KeepBothNamesOutputsBesideExistingFiles)
{
    namespace fs = std::filesystem;
    char dir[] = "/tmp/jobexistingXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const fs::path root = dir;
    const std::string o = root.string() + "/";
    // clip (2).gif already exists, so Keep Both must skip " (2)" as well as the plain name.
    for (const char* name : { "clip.gif", "clip (2).gif", "shot12.jpg", "shot0.jpg", "take.jpg" })
        std::ofstream(root / name) << "mine";
    fs::create_symlink(root / "nowhere", root / "dangling.gif");

    // Each row gives OutputExists(output, numbered). With numbering the question is whether any
    // frame exists: shot.jpg matches shot12.jpg as frame 12, and shot1.jpg matches it as frame 2.
    const struct
    {
        std::string output;
        bool numbered;
        bool exists;
    } exists[] = {
        { o + "clip.gif", false, true },
        { o + "dangling.gif", false, true }, // a link is not written through either
        { o + "new.gif", false, false },
        { o + "shot.jpg", true, true }, // shot12.jpg is one of its frames
        { o + "shot1.jpg", true, true }, // shot12.jpg again
        { o + "take.jpg", true, false }, // take.jpg is no frame of take%d.jpg
        { o + "clip.gif", true, false }, // nor is "clip (2).gif" one of clip%d.gif
    };
    for (const auto& c : exists)
        EXPECT_EQ(OutputExists(c.output, c.numbered), c.exists) << c.output << " " << c.numbered;

    // The trailing true asks for Keep Both. clip.gif and clip (2).gif are taken, so the first clip
    // becomes clip (3).gif, and a second clip in the same job moves on to " (4)".
    const std::vector<NamingCase> cases = {
        { "animation: the next free name", "0", { "/in/clip.mp4", "/in/new.mp4" },
            { o + "clip (3).gif", o + "new.gif" } },
        { "animation: and after the job's own", "0", { "/in/clip.mp4", "/other/clip.avi" },
            { o + "clip (3).gif", o + "clip (4).gif" } },
        { "frames: beside existing frames", "2", { "/in/shot.mp4", "/in/take.mp4" },
            { o + "shot (2).jpg", o + "take.jpg" } },
    };
    // This is the plain name that each case's first entry gets when the Keep Both argument is left
    // out.
    const char* const replaced[] = { "clip.gif", "clip.gif", "shot.jpg" };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const NamingCase& c = cases[i];
        std::vector<std::string> outputs;
        for (const ConversionEntry& e :
            BuildConversionJob(c.inputs, o, c.format, {}, true).Entries)
            outputs.push_back(e.OutputPath);
        EXPECT_EQ(outputs, c.outputs) << c.name;
        // Replacing keeps the plain names.
        EXPECT_EQ(BuildConversionJob(c.inputs, o, c.format, {}).Entries[0].OutputPath,
            o + replaced[i])
            << c.name;
    }
    fs::remove_all(root);
}

// Builds the same four inputs twice, once plain and once with a list of edits, to show that each
// edit touches only its own entry.
TEST(ConversionJob, EachFileTakesItsOwnEdit)
{
    // The settings text gives Start=0, ImagesPerSecond=1.00 and Loop=0, which come back below as
    // -ss 0, -r 1.00 and -loop 0.
    const ConversionSettings settings = ParseSettings(
        "[TellurvaneInfo]\nStart=0\nEnd=Default\nResolutionX=Default\nResolutionY=Default\n"
        "VBRValue=Default\nImagesPerSecond=1.00\nTimeDelay=0.00\nFileFormat=0\nLoop=0\n");
    const std::vector<std::string> inputs = { "/x/a.mp4", "/x/b.mp4", "/x/c.mp4", "/x/d.mp4" };
    FileEdit reversed;
    reversed.Order = FrameOrder::Reverse;
    FileEdit emptyCrop;
    // A width of 0 makes the crop empty, so this entry is refused.
    emptyCrop.Crop = CropRect { 0, 10, 0, 0 };
    // The last input has no edit in the list at all.
    const std::vector<FileEdit> edits = { FileEdit {}, reversed, emptyCrop };

    // The plain job is built from the same settings through BuildToolOptions and serves as the
    // reference for mode, options and paths.
    const ConversionJob plain
        = BuildConversionJob(inputs, "/o/", settings.FileFormat, BuildToolOptions(settings));
    const ConversionJob edited = BuildConversionJob(inputs, edits, "/o/", settings);
    ASSERT_EQ(edited.Entries.size(), 4u);
    EXPECT_EQ(edited.Mode, plain.Mode);
    // Entry 0 has a default FileEdit and entry 3 has none in the list, and both get the unedited
    // arguments with no refusal.
    for (std::size_t i : { 0u, 3u }) {
        EXPECT_EQ(VideoArguments(edited.Entries[i].Options),
            "\"-y\" \"-ss\" \"0\"    \"-r\" \"1.00\"");
        EXPECT_EQ(ImageArguments(edited.Entries[i].Options), " \"-loop\" \"0\"");
        EXPECT_EQ(edited.Entries[i].Refusal, "");
    }
    EXPECT_EQ(VideoArguments(edited.Entries[1].Options), VideoArguments(plain.Entries[1].Options));
    // Reverse order adds "-order" "reverse" to the image arguments only; the video arguments stay
    // as in the plain job.
    EXPECT_EQ(ImageArguments(edited.Entries[1].Options), " \"-loop\" \"0\" \"-order\" \"reverse\"");
    EXPECT_EQ(edited.Entries[1].Refusal, "");
    // A refused edit fails only its own file, with the reason.
    EXPECT_EQ(edited.Entries[2].Refusal,
        "The crop 0:10:0:0 is empty: its width and height must be 1 pixel or more.");
    // Edits never change naming: every output path equals the plain job's.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(edited.Entries[i].OutputPath, plain.Entries[i].OutputPath);
}

} // namespace
