/*
 * Tests for the settings layer: how single texts read as numbers and two-decimal strings, how a
 * dialog's input is normalised into the settings file's text, how stored texts turn into what the
 * dialog shows, where the file is read and written, and how the GIF size keys and size-limit
 * presets are parsed. Tests that touch the disk create a scratch folder and redirect the program
 * folder with SetProgramFolderForTesting, and some also redirect XDG_CONFIG_HOME. Each must reset
 * both before it ends, because later tests read the same process-wide state. Pure text tests call
 * ParseSettings, SettingsFileText and DisplayForms directly, with no files.
 */
#include "engine/Settings.h"
#include "engine/SettingsText.h"
#include "engine/ToolCommandLines.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SettingsText, Predicates)
{
    // The sentinel match is exact: upper-case "ERROR" and the empty text are not given, while
    // "error" and "Default" count as given.
    EXPECT_FALSE(IsGiven("ERROR"));
    EXPECT_FALSE(IsGiven(""));
    EXPECT_TRUE(IsGiven("error"));
    EXPECT_TRUE(IsGiven("Default"));

    // Leading spaces and a sign are accepted, trailing junk is ignored, and "4.9" is cut to 4.
    // Text that is not a number reads 0, and values beyond the 32-bit range clamp to 2147483647 or
    // -2147483648 instead of wrapping.
    const std::pair<const char*, long long> integers[] = {
        {"12", 12}, {"  -3x", -3}, {"+7 ", 7}, {"Default", 0}, {"", 0}, {"4.9", 4},
        {"99999999999999999999", 2147483647}, {"-99999999999999999999", -2147483648LL},
    };
    for (const auto& [text, value] : integers)
        EXPECT_EQ(IntegerValue(text), value) << text;

    // Exponent, leading-point and trailing-point forms parse. The words "inf" and "nan" and the
    // hex form "0x10" read 0, and so does plain text. An overflowing exponent gives HUGE_VAL, not
    // a clamp, and an underflowing one gives 0.
    const std::pair<const char*, double> reals[] = {
        {"0.125", 0.125}, {" -2.5e1z", -25.0}, {".5", 0.5}, {"5.", 5.0}, {"inf", 0.0},
        {"nan", 0.0}, {"0x10", 0.0}, {"abc", 0.0}, {"1e999", HUGE_VAL}, {"1e-999", 0.0},
    };
    for (const auto& [text, value] : reals)
        EXPECT_EQ(RealValue(text), value) << text;
}

// Two decimals with a point, halves away from zero, under the locale given.
void ExpectTwoDecimals()
{
    // 0.125 is exact in binary, so it is a true half: it goes up to 0.13, and -0.125 goes to
    // -0.13. 99.999 carries into the integer part and gives "100.00".
    const std::pair<double, const char*> cases[] = {
        {0.125, "0.13"}, {0.005, "0.01"}, {2.5, "2.50"}, {255, "255.00"}, {0.994, "0.99"},
        {9.995, "9.99"}, // 9.995 is stored just below the half
        {99.999, "100.00"}, {-0.125, "-0.13"}, {1.0 / 8, "0.13"}, {0.0, "0.00"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatFixed2(value), text) << value;
}

TEST(SettingsText, TwoDecimalsRoundHalvesAwayFromZero)
{
    ExpectTwoDecimals();
}

TEST(SettingsText, TwoDecimalsRoundHalvesAwayFromZeroWhateverTheLocale)
{
    // A locale with a decimal comma must not matter (scripts/bootstrap generates this one).
    struct RestoreLocale
    {
        // Sets LC_ALL back to "C" on every way out, including GTEST_SKIP and a failed ASSERT, so
        // the comma locale never reaches later tests.
        ~RestoreLocale() { std::setlocale(LC_ALL, "C"); }
    } restore;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    // Proves the switch really took effect. Otherwise a passing ExpectTwoDecimals would say
    // nothing about independence from the locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ExpectTwoDecimals();
}

// The arguments follow the aggregate order of SettingsInput. The format is an index, and every
// other field is text as typed in the dialog.
SettingsInput Input(const char* start, const char* end, const char* x, const char* y,
                    const char* quality, const char* interval, const char* rate, int format,
                    const char* loop)
{
    return {start, end, x, y, quality, interval, rate, format, loop};
}

TEST(SaveSettings, NormalisesEachField)
{
    // Each case traces several rules. An end not after the start becomes Default. A side that is
    // not a number resets both sides. Qualities above 255 and intervals below the minimum fall
    // back to Default and 1.00. A loop of 1001 becomes 0, a negative start becomes 0, and "0.125"
    // rounds to 0.13.
    struct Case
    {
        SettingsInput input;
        const char* stored;
    } cases[] = {
        {Input("0", "Default", "Default", "Default", "Default", "1.00", "0", 0, "Infinite Loop"),
         "Start=0\nEnd=Default\nResolutionX=Default\nResolutionY=Default\nVBRValue=Default\n"
         "ImagesPerSecond=1.00\nTimeDelay=0.00\nFileFormat=0\nLoop=0\n"},
        {Input("5", "3", "320", "abc", "255", "0.005", "100", -1, "1001"),
         "Start=5\nEnd=Default\nResolutionX=320\nResolutionY=Default\nVBRValue=255.00\n"
         "ImagesPerSecond=1.00\nTimeDelay=100.00\nFileFormat=-1\nLoop=0\n"},
        {Input("-4", "10", "320x", "240", "255.001", "0.125", "0", 3, "25"),
         "Start=0\nEnd=10\nResolutionX=320x\nResolutionY=240\nVBRValue=Default\n"
         "ImagesPerSecond=0.13\nTimeDelay=0.00\nFileFormat=3\nLoop=25\n"},
        {Input("7 ", "8", "abc", "240", "0.01", "100", "12.5", 6, "0"),
         "Start=7\nEnd=8\nResolutionX=Default\nResolutionY=Default\nVBRValue=0.01\n"
         "ImagesPerSecond=100.00\nTimeDelay=12.50\nFileFormat=6\nLoop=0\n"},
    };
    // With no existing text, the output is the section header followed by the nine keys in a fixed
    // order.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsFileText("", c.input), std::string("[TellurvaneInfo]\n") + c.stored);
}

// "auto" on one side, beside a number on the other, is kept: the picture keeps its
// proportions. Anywhere else it is no size, as before.
TEST(SaveSettings, AutoBesideANumberIsKept)
{
    // "stored" is what NormalisedSettings keeps and "shown" is what DisplayForms gives back. The
    // last case stores 320 but shows both sides as Default, so a lone number survives in the file
    // while the dialog hides it.
    const struct
    {
        const char* width;
        const char* height;
        const char* storedWidth;
        const char* storedHeight;
        const char* shownWidth;
        const char* shownHeight;
    } cases[] = {
        {"320", "auto", "320", "auto", "320", "auto"},
        {"AUTO", "180", "auto", "180", "auto", "180"},
        {"auto", "auto", "Default", "Default", "Default", "Default"},
        {"auto", "Default", "Default", "Default", "Default", "Default"},
        {"auto", "7000", "Default", "Default", "Default", "Default"},
        {"320", "Default", "320", "Default", "Default", "Default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height);
        // Only the two sizes vary. Every other field is a fixed valid value, so it cannot affect
        // the result.
        SettingsInput in = Input("0", "Default", c.width, c.height, "Default", "1.00", "0", 0, "0");
        const ConversionSettings stored = NormalisedSettings(in);
        EXPECT_EQ(stored.ResolutionX, c.storedWidth);
        EXPECT_EQ(stored.ResolutionY, c.storedHeight);
        const SettingsDisplay shown = DisplayForms(stored);
        EXPECT_EQ(shown.ResolutionX, c.shownWidth);
        EXPECT_EQ(shown.ResolutionY, c.shownHeight);
    }
}

TEST(SaveSettings, KeepsOtherLinesAndReplacesValuesInPlace)
{
    // The input holds a comment line, a lower-case "loop" key, an unknown "Extra" key, and a Start
    // key in another section.
    const std::string before = "; mine\n[TellurvaneInfo]\nloop=7\nExtra=1\n[Other]\nStart=9\n";
    const std::string after = SettingsFileText(
        before, Input("1", "2", "Default", "Default", "Default", "1", "0", 0, "3"));
    // The lower-case "loop" is replaced in place and keeps its spelling, so keys match regardless
    // of case. Extra is kept, and the missing keys are appended at the end of the section, before
    // [Other]. The Start in [Other] is left as it was, and "1" is written as "1.00".
    EXPECT_EQ(after,
              "; mine\n[TellurvaneInfo]\nloop=3\nExtra=1\nStart=1\nEnd=2\nResolutionX=Default\n"
              "ResolutionY=Default\nVBRValue=Default\nImagesPerSecond=1.00\nTimeDelay=0.00\n"
              "FileFormat=0\n[Other]\nStart=9\n");
}

TEST(DisplayForms, ShowsDefaultsForAFileWithOnlyTheHeader)
{
    // Only the header is present, so every key reads as missing and each displayed field falls
    // back to its default.
    SettingsDisplay d = DisplayForms(ParseSettings("[TellurvaneInfo]\n"));
    EXPECT_EQ(d.Start, "0");
    EXPECT_EQ(d.End, "Default");
    EXPECT_EQ(d.ResolutionX, "Default");
    EXPECT_EQ(d.ResolutionY, "Default");
    EXPECT_EQ(d.VBRValue, "Default");
    EXPECT_EQ(d.ImagesPerSecond, "1.00");
    // A missing TimeDelay shows as "0", not "0.00", while a missing ImagesPerSecond shows as
    // "1.00".
    EXPECT_EQ(d.TimeDelay, "0");
    EXPECT_EQ(d.FileFormatIndex, 0);
    EXPECT_TRUE(d.SelectFirstLoopEntry);
    // A missing file reads the same.
    SettingsDisplay missing = DisplayForms(ConversionSettings {});
    EXPECT_EQ(missing.ImagesPerSecond, "1.00");
    EXPECT_TRUE(missing.SelectFirstLoopEntry);
}

TEST(DisplayForms, EachFieldLooksAtTheStoredTexts)
{
    // The values exercise display rules. End 4 comes before Start 5, so End shows Default.
    // FileFormat -1 maps to index 0. Loop 25 does not select the first entry and is shown as text.
    // 12.345 is rounded to "12.35".
    ConversionSettings s = ParseSettings(
        "[TellurvaneInfo]\nStart=5\nEnd=4\nResolutionX=320x\nResolutionY=240\nVBRValue=3\n"
        "ImagesPerSecond=0.5\nTimeDelay=12.345\nFileFormat=-1\nLoop=25\n");
    SettingsDisplay d = DisplayForms(s);
    EXPECT_EQ(d.Start, "5");
    EXPECT_EQ(d.End, "Default");
    EXPECT_EQ(d.ResolutionX, "320x");
    EXPECT_EQ(d.ResolutionY, "240");
    EXPECT_EQ(d.VBRValue, "3.00");
    EXPECT_EQ(d.ImagesPerSecond, "0.50");
    EXPECT_EQ(d.TimeDelay, "12.35");
    EXPECT_EQ(d.FileFormatIndex, 0);
    EXPECT_FALSE(d.SelectFirstLoopEntry);
    EXPECT_EQ(d.LoopText, "25");

    // A width of 320 with a height of "Default": both show "Default".
    s.ResolutionY = "Default";
    d = DisplayForms(s);
    EXPECT_EQ(d.ResolutionX, "Default");
    EXPECT_EQ(d.ResolutionY, "Default");
    // A start that is not given still counts for the end; a stored 0 loop selects the first entry.
    s.Start = "ERROR";
    s.End = "3";
    s.Loop = "0";
    d = DisplayForms(s);
    EXPECT_EQ(d.Start, "0");
    EXPECT_EQ(d.End, "3");
    EXPECT_TRUE(d.SelectFirstLoopEntry);
}

TEST(LoadSettings, ReadsTheFileOfTheProgramFolderAndCutsLongValues)
{
    // mkdtemp rewrites the XXXXXX in place, so the array must be writable, and afterwards it holds
    // the new folder's path.
    char dir[] = "/tmp/settingstestXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    SetProgramFolderForTesting(dir);
    EXPECT_EQ(SettingsFilePath(), std::string(dir) + "/TellurvaneInfo.ini");
    EXPECT_FALSE(LoadSettings().FileExists);

    SaveSettings(Input("2", "9", "640", "480", "Default", "0.1", "10", 1, "0"));
    // Writes a 120-character Loop directly, bypassing SaveSettings' normalisation, to show that
    // loading cuts it to 99 characters.
    ASSERT_TRUE(WriteProfileString(SettingsFilePath(), "TellurvaneInfo", "Loop",
                                   std::string(120, '4')));
    ConversionSettings s = LoadSettings();
    EXPECT_TRUE(s.FileExists);
    EXPECT_EQ(s.Start, "2");
    // "0.1" was saved as "0.10", so a save formats the interval with two decimals.
    EXPECT_EQ(s.ImagesPerSecond, "0.10");
    EXPECT_EQ(s.FileFormat, "1");
    EXPECT_EQ(s.Loop, std::string(99, '4'));
    // The file is removed first because rmdir only deletes an empty folder.
    std::remove(SettingsFilePath().c_str());
    rmdir(dir);
    // Clears the redirection so later tests do not resolve paths inside the deleted folder.
    SetProgramFolderForTesting("");
}

// Installed, the program's folder is read-only: each user gets a copy of its
// settings file in the config folder. Permission bits decide, so the cases hold
// when the tests run as root too.
TEST(SettingsFilePath, UsesTheUsersConfigFolderWhenTheProgramFolderIsReadOnly)
{
    namespace fs = std::filesystem;
    char dir[] = "/tmp/settingslocationXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    const std::string program = root + "/program/";
    const std::string config = root + "/config/";
    const std::string own = config + "sablewick/TellurvaneInfo.ini";
    // getenv's pointer can be invalidated by a later setenv, so the old value is copied before it
    // is overwritten.
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    // The config folder is redirected into the scratch area so the test never touches the real
    // user's configuration.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    SetProgramFolderForTesting(program);

    struct Case
    {
        const char* name;
        mode_t mode;
        bool hasDefault;
        bool expectOwn;
    };
    // With a 0755 program folder the file stays beside the program. With 0555, the path moves to
    // config/sablewick, whether or not a default file exists.
    const Case cases[] = {
        {"writable folder", 0755, true, false},
        {"read-only folder", 0555, true, true},
        {"read-only folder without a default", 0555, false, true},
    };
    const std::string defaults = "[TellurvaneInfo]\nStart=3\nLoop=7\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty folders, so a copy made by the case before it cannot leak
        // in.
        fs::remove_all(program);
        fs::remove_all(config);
        fs::create_directories(program);
        if (c.hasDefault) {
            ASSERT_TRUE(WriteFileAtomically(program + "TellurvaneInfo.ini", defaults));
        }
        // The permissions are set after the default is written, because a 0555 folder would refuse
        // to create it.
        ASSERT_EQ(chmod(program.c_str(), c.mode), 0);

        const std::string path = SettingsFilePath();
        EXPECT_EQ(path, c.expectOwn ? own : program + "TellurvaneInfo.ini");
        ConversionSettings loaded = LoadSettings();
        // FileExists follows whether the program's default exists, even before the user's copy has
        // been made.
        EXPECT_EQ(loaded.FileExists, c.hasDefault);
        if (c.hasDefault) {
            EXPECT_EQ(loaded.Loop, "7");
        }

        // The save is expected to succeed in every case, including a read-only folder without a
        // default, because the user's config folder is writable.
        EXPECT_TRUE(SaveSettings(Input("5", "9", "640", "480", "Default", "1", "10", 1, "2")));
        EXPECT_EQ(LoadSettings().Start, "5");
        // The first save is kept: the default is copied once, never over the user's file.
        EXPECT_EQ(SettingsFilePath(), path);
        EXPECT_EQ(LoadSettings().Loop, "2");
        // When the user's own file is used, the program's default is left unchanged, or still
        // absent.
        if (c.expectOwn) {
            std::string text;
            if (c.hasDefault) {
                ASSERT_TRUE(ReadWholeFile(program + "TellurvaneInfo.ini", &text));
                EXPECT_EQ(text, defaults);
            } else {
                EXPECT_FALSE(PathExists(program + "TellurvaneInfo.ini"));
            }
        }
        // Write permission is restored so the next case's remove_all, and the final cleanup, can
        // delete the folder's contents.
        chmod(program.c_str(), 0755);
    }

    SetProgramFolderForTesting("");
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // Runs after XDG_CONFIG_HOME is restored, and removes both the program folder and the config
    // folder below the root.
    fs::remove_all(root);
}

// A program folder of its own for one test, with the settings file's path.
class ProgramFolderScope
{
public:
    // Each instance redirects the program folder to a new scratch folder for as long as it lives.
    ProgramFolderScope()
    {
        char dir[] = "/tmp/settingstestXXXXXX";
        if (mkdtemp(dir))
            m_dir = dir;
        SetProgramFolderForTesting(m_dir);
    }
    // The redirection is undone before the folder is deleted. The error_code overload of
    // remove_all reports failures instead of throwing from a destructor.
    ~ProgramFolderScope()
    {
        SetProgramFolderForTesting("");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};

// A failed read is recorded as a non-fatal failure that names the path, and the text read so far
// is returned.
std::string TextOf(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, &text)) << path;
    return text;
}

TEST(SaveSettings, LeavesAReadOnlySettingsFileByteForByte)
{
    ProgramFolderScope folder;
    const std::string path = SettingsFilePath();
    // CRLF line endings make any rewrite, even one that keeps the values, show up as a byte
    // difference.
    const std::string before = "[TellurvaneInfo]\r\nStart=3\r\nLoop=7\r\n";
    ASSERT_TRUE(WriteFileAtomically(path, before));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    // The return value is ignored here. The checks below only require that the file and its
    // permissions are unchanged.
    SaveSettings(Input("9", "20", "320", "240", "4", "0.5", "10", 2, "5"));

    EXPECT_EQ(TextOf(path), before);
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(LoadSettings().Start, "3");
    // A count of one shows that no temporary file from an attempted atomic write was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Dir()),
                            std::filesystem::directory_iterator()),
              1); // nothing left beside it
}

TEST(SaveSettings, WritesALinkedSettingsFileThroughToItsTarget)
{
    ProgramFolderScope folder;
    const std::string shared = folder.Dir() + "/shared";
    std::filesystem::create_directories(shared);
    const std::string target = shared + "/TellurvaneInfo.ini";
    ASSERT_TRUE(WriteFileAtomically(target, "; team settings\n[TellurvaneInfo]\nStart=3\n"));
    const std::string path = SettingsFilePath();
    // The link target is relative, so it resolves against the program folder, where the link
    // lives.
    ASSERT_EQ(symlink("shared/TellurvaneInfo.ini", path.c_str()), 0);

    SaveSettings(Input("9", "20", "Default", "Default", "Default", "1", "0", 0, "5"));

    // The link is still a link with the same relative text, so the save wrote through it instead
    // of replacing it with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::read_symlink(path), "shared/TellurvaneInfo.ini");
    // The team's comment is kept, Start is replaced in place, and the other keys are appended
    // after it.
    EXPECT_EQ(TextOf(target),
              "; team settings\n[TellurvaneInfo]\nStart=9\nEnd=20\nResolutionX=Default\n"
              "ResolutionY=Default\nVBRValue=Default\nImagesPerSecond=1.00\nTimeDelay=0.00\n"
              "FileFormat=0\nLoop=5\n");
    EXPECT_EQ(LoadSettings().Loop, "5");
}

// An installed program whose user has no configuration folder of their own (a read-only
// home, no home at all, or one that others may write to): the program's default settings
// are read, nothing planted by someone else is, and a save fails without writing anywhere.
// With a folder of their own, the user's file is read (made from the default if need be).
TEST(SettingsReadPath, ReadsTheUsersFileWhenItExistsAndTheProgramsDefaultOtherwise)
{
    namespace fs = std::filesystem;
    // The default and the planted file differ in Start, FileFormat and Loop, so the loaded values
    // show which file was read.
    const std::string defaults = "[TellurvaneInfo]\nStart=3\nFileFormat=0\nLoop=7\n";
    const std::string planted = "[TellurvaneInfo]\nStart=1\nFileFormat=3\nLoop=1\n";
    struct Case
    {
        const char* name;
        const char* config; // XDG_CONFIG_HOME below the scratch folder
        void (*setup)(const std::string& root, const std::string& planted);
        bool ownFolder; // the user has a configuration folder of their own
        bool ownFile; // and a settings file in it
    };
    const Case cases[] = {
        { "home not writable: the folder cannot be made", "file/config",
            [](const std::string& root, const std::string&) {
                // A regular file named "file" makes "file/config" impossible to create as a
                // folder.
                ASSERT_TRUE(WriteFileAtomically(root + "/file", ""));
            },
            false, false },
        { "a folder everyone may write to, with a planted file", "shared",
            [](const std::string& root, const std::string& plant) {
                fs::create_directories(root + "/shared/sablewick");
                // Mode 0777 lets everyone write to the folder. This case expects such a folder not
                // to count as the user's own.
                chmod((root + "/shared").c_str(), 0777);
                ASSERT_TRUE(
                    WriteFileAtomically(root + "/shared/sablewick/TellurvaneInfo.ini", plant));
            },
            false, false },
        { "a folder of the user's own, no file yet", "config", nullptr, true, false },
        { "a folder of the user's own with a file", "config",
            [](const std::string& root, const std::string&) {
                fs::create_directories(root + "/config/sablewick");
                ASSERT_TRUE(WriteFileAtomically(root + "/config/sablewick/TellurvaneInfo.ini",
                    "[TellurvaneInfo]\nStart=4\nLoop=9\n"));
            },
            true, true },
    };
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char dir[] = "/tmp/settingsreadXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string root = dir;
        const std::string program = root + "/program/";
        fs::create_directories(program);
        ASSERT_TRUE(WriteFileAtomically(program + "TellurvaneInfo.ini", defaults));
        // The program folder is read-only, so any writing must go to the user's folder, when one
        // qualifies.
        ASSERT_EQ(chmod(program.c_str(), 0555), 0);
        if (c.setup)
            c.setup(root, planted);
        SetProgramFolderForTesting(program);
        setenv("XDG_CONFIG_HOME", (root + "/" + c.config).c_str(), 1);
        const std::string own = root + "/" + c.config + "/sablewick/TellurvaneInfo.ini";

        // With a folder of the user's own the default is copied there on first use.
        EXPECT_EQ(SettingsReadPath(), c.ownFolder ? own : program + "TellurvaneInfo.ini");
        ConversionSettings loaded = LoadSettings();
        EXPECT_TRUE(loaded.FileExists);
        // The user's own file has no FileFormat key, so it reads as the "ERROR" sentinel, beside
        // Start 4. The default gives Start 3 and FileFormat 0.
        EXPECT_EQ(loaded.Start, c.ownFile ? "4" : "3");
        EXPECT_EQ(loaded.FileFormat, c.ownFile ? "ERROR" : "0");

        // An empty path means there is nowhere to write, which is why the save below must fail
        // when there is no folder of the user's own.
        EXPECT_EQ(SettingsFilePath(), c.ownFolder ? own : "");
        const bool saved
            = SaveSettings(Input("5", "9", "Default", "Default", "Default", "1", "0", 0, "2"));
        EXPECT_EQ(saved, c.ownFolder);
        if (c.ownFolder) {
            EXPECT_EQ(SettingsReadPath(), own);
            EXPECT_EQ(LoadSettings().Start, "5");
        } else {
            EXPECT_EQ(LoadSettings().Start, "3");
        }
        std::string text;
        // In every case the program's default file is left byte for byte.
        ASSERT_TRUE(ReadWholeFile(program + "TellurvaneInfo.ini", &text));
        EXPECT_EQ(text, defaults);
        // The planted file exists only in the shared case, and it must come out of the save
        // unchanged.
        if (fs::exists(root + "/shared/sablewick/TellurvaneInfo.ini")) {
            ASSERT_TRUE(ReadWholeFile(root + "/shared/sablewick/TellurvaneInfo.ini", &text));
            EXPECT_EQ(text, planted);
        }
        SetProgramFolderForTesting("");
        // Write permission is restored first, because remove_all cannot delete entries inside a
        // 0555 folder.
        chmod(program.c_str(), 0755);
        fs::remove_all(root);
    }
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// A FIFO in the settings file's place would block the first read for ever (the console program
// at its start, the window when Options is clicked): it reads as missing at once and a save
// leaves it alone. In the user's folder, the program's default is read instead.
TEST(LoadSettings, AFifoInTheSettingsFilesPlaceReadsAsMissingAndIsNotReplaced)
{
    namespace fs = std::filesystem;
    {
        ProgramFolderScope folder;
        // The FIFO takes the settings file's place in the program folder. If the load opened it
        // for reading, the test would hang here.
        ASSERT_EQ(mkfifo(SettingsFilePath().c_str(), 0644), 0);
        EXPECT_FALSE(LoadSettings().FileExists);
        EXPECT_FALSE(
            SaveSettings(Input("5", "9", "Default", "Default", "Default", "1", "0", 0, "2")));
        // After the failed save the path is still a FIFO, not a regular file written over it.
        EXPECT_EQ(fs::status(SettingsFilePath()).type(), fs::file_type::fifo);
    }
    {
        ProgramFolderScope folder;
        const std::string program = folder.Dir() + "/program/";
        const std::string config = folder.Dir() + "/config";
        fs::create_directories(config + "/sablewick");
        fs::create_directories(program);
        ASSERT_TRUE(
            WriteFileAtomically(program + "TellurvaneInfo.ini", "[TellurvaneInfo]\nLoop=7\n"));
        ASSERT_EQ(chmod(program.c_str(), 0555), 0);
        const std::string own = config + "/sablewick/TellurvaneInfo.ini";
        // This time the FIFO takes the place of the user's own file, while the read-only program
        // folder holds a real default.
        ASSERT_EQ(mkfifo(own.c_str(), 0644), 0);
        SetProgramFolderForTesting(program);
        const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
        const std::string savedXdg = oldXdg ? oldXdg : "";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);

        // Loop 7 comes from the program's default, so the FIFO was passed over instead of being
        // read.
        EXPECT_EQ(LoadSettings().Loop, "7");
        EXPECT_FALSE(
            SaveSettings(Input("5", "9", "Default", "Default", "Default", "1", "0", 0, "2")));
        EXPECT_EQ(fs::status(own).type(), fs::file_type::fifo);

        if (oldXdg)
            setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        chmod(program.c_str(), 0755);
    }
}

// --- The GIF group's keys: GifQuality, MaxSize, FitBy, and the [SizeLimits] presets ---

TEST(GifSettings, SizesAreReadWithKOrMBAndKeptShort)
{
    // Units are decimal: k is 1000 and M is 1,000,000, in either case and with optional spaces. A
    // size that is not a whole number of k is stored in bytes, as with "1.0005M" giving 1000500.
    // The shown form rounds, so the same size shows as "1 MB". Zero, sub-byte amounts, negative
    // sizes, GB, trailing digits, two points, a bare unit, "None" and overflowing sizes are all
    // rejected.
    const struct
    {
        const char* text;
        long long bytes; // 0: not a size
        const char* stored;
        const char* shown;
    } cases[] = {
        {"10M", 10'000'000, "10M", "10 MB"},
        {" 8 MB ", 8'000'000, "8M", "8 MB"},
        {"2.5mb", 2'500'000, "2500k", "2.5 MB"},
        {"750k", 750'000, "750k", "750 kB"},
        {"256 KB", 256'000, "256k", "256 kB"},
        {"4096", 4096, "4096", "4.096 kB"},
        {"999 bytes", 999, "999", "999 bytes"},
        {"1.0005M", 1'000'500, "1000500", "1 MB"},
        {"0", 0, "", ""},
        {"0.4", 0, "", ""},
        {"-5M", 0, "", ""},
        {"10 GB", 0, "", ""},
        {"10M5", 0, "", ""},
        {"1.2.3M", 0, "", ""},
        {"M", 0, "", ""},
        {"", 0, "", ""},
        {"None", 0, "", ""},
        {"9999999999999999M", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        long long bytes = 0;
        // The return value must be true exactly for the accepted sizes. For rejected ones the
        // output value is not checked.
        EXPECT_EQ(ParseByteSize(c.text, &bytes), c.bytes != 0);
        if (c.bytes == 0)
            continue;
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(StoredByteSize(bytes), c.stored);
        EXPECT_EQ(ShownByteSize(bytes), c.shown);
    }
}

// What a save writes: the new keys only when set, or when the file has them already (so an
// unset one replaces what was set); the nine keys as always.
TEST(GifSettings, SavedOnlyWhenSetOrAlreadyInTheFile)
{
    // The nine keys with the values this input normalises to, which every case expects first.
    const char* nine = "Start=0\nEnd=Default\nResolutionX=Default\nResolutionY=Default\n"
                       "VBRValue=Default\nImagesPerSecond=1.00\nTimeDelay=0.00\nFileFormat=0\n"
                       "Loop=0\n";
    // Rejected values write nothing: "101" for quality, and "0k" or "None" for size. "7.9" is cut
    // to 7. FitBy is written with a set MaxSize, or when the file had one. A file with MaxSize and
    // FitBy gets "None" and "quality", so the old limit is overwritten.
    const struct
    {
        const char* existing;
        const char* gifQuality;
        const char* maxSize;
        bool byFrames;
        std::string expected; // after the nine keys
    } cases[] = {
        {"", "", "", false, ""},
        {"", "Default", "None", false, ""},
        {"", "101", "0k", false, ""},
        {"", "34", "", false, "GifQuality=34\n"},
        {"", "7.9", "abc", false, "GifQuality=7\n"},
        {"", "Default", "2.5 MB", true, "MaxSize=2500k\nFitBy=frames\n"},
        {"", "", "256k", false, "MaxSize=256k\n"},
        {"[TellurvaneInfo]\nMaxSize=10M\nFitBy=frames\n", "", "None", false,
            "MaxSize=None\nFitBy=quality\n"},
        {"[TellurvaneInfo]\nGifQuality=50\n", "Default", "", false, "GifQuality=Default\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + "|" + c.gifQuality + "|" + c.maxSize);
        SettingsInput in = Input("0", "Default", "Default", "Default", "Default", "1.00", "0", 0,
                                 "Infinite Loop");
        in.GifQuality = c.gifQuality;
        in.MaxSize = c.maxSize;
        in.FitByFrames = c.byFrames;
        const std::string text = SettingsFileText(c.existing, in);
        // The keys the file had come first, where they stood; the rest follow the nine.
        ConversionSettings read = ParseSettings(text);
        // The values are compared after parsing, because with existing text the keys keep their
        // old places. The exact text is compared only when there was no existing text.
        const ConversionSettings expected = ParseSettings(std::string("[TellurvaneInfo]\n") + nine
                                                          + c.expected);
        EXPECT_EQ(read.GifQuality, expected.GifQuality) << text;
        EXPECT_EQ(read.MaxSize, expected.MaxSize) << text;
        EXPECT_EQ(read.FitBy, expected.FitBy) << text;
        if (!*c.existing) {
            EXPECT_EQ(text, std::string("[TellurvaneInfo]\n") + nine + c.expected);
        }
    }
}

// How stored texts read, in the dialog and on the image tool's command line: missing and
// out-of-range values are unset, and an unset key leaves the command line as it was.
TEST(GifSettings, StoredTextsReadAsSetOrUnset)
{
    const std::string nine = "[TellurvaneInfo]\nStart=0\nEnd=Default\nResolutionX=Default\n"
                             "ResolutionY=Default\nVBRValue=Default\nImagesPerSecond=0.10\n"
                             "TimeDelay=0.00\nLoop=0\n";
    // imageOptions is the extra command-line text the image tool gets, starting with a space and
    // with each argument quoted.
    const struct
    {
        const char* keys;
        const char* shownQuality;
        long long bytes;
        bool byFrames;
        const char* imageOptions;
    } cases[] = {
        {"", "Default", 0, false, " \"-loop\" \"0\""},
        {"GifQuality=Default\nMaxSize=None\nFitBy=quality\n", "Default", 0, false,
            " \"-loop\" \"0\""},
        {"GifQuality=0\nMaxSize=0\nFitBy=pixels\n", "Default", 0, false, " \"-loop\" \"0\""},
        {"GifQuality=101\nMaxSize=-3M\n", "Default", 0, false, " \"-loop\" \"0\""},
        {"GifQuality=\nMaxSize=\nFitBy=\n", "Default", 0, false, " \"-loop\" \"0\""},
        {"GifQuality=ERROR\nMaxSize=ten megabytes\n", "Default", 0, false, " \"-loop\" \"0\""},
        {"GifQuality=1\n", "1", 0, false, " \"-loop\" \"0\" \"-quality\" \"1\""},
        {"GifQuality=100x\nMaxSize=10M\nFitBy=FRAMES\n", "100", 10'000'000, true,
            " \"-loop\" \"0\" \"-quality\" \"100\" \"-max-size\" \"10000000\""},
        {"MaxSize=2.5 MB\n", "Default", 2'500'000, false,
            " \"-loop\" \"0\" \"-max-size\" \"2500000\""},
        // One GIF per frame has no one size: the limit is left out, the quality is not.
        {"FileFormat=1\nGifQuality=40\nMaxSize=10M\n", "40", 10'000'000, false,
            " \"-loop\" \"0\" \"-quality\" \"40\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const ConversionSettings s = ParseSettings(nine + c.keys);
        const SettingsDisplay d = DisplayForms(s);
        EXPECT_EQ(d.GifQuality, c.shownQuality);
        EXPECT_EQ(d.MaxSizeBytes, c.bytes);
        EXPECT_EQ(d.FitByFrames, c.byFrames);
        EXPECT_EQ(FitsByFrames(s), c.byFrames);
        EXPECT_EQ(ImageArguments(s), c.imageOptions);
    }
    // A missing file knows none of them.
    EXPECT_EQ(MaxSizeBytes(ConversionSettings {}), 0);
    EXPECT_EQ(DisplayForms(ConversionSettings {}).GifQuality, "Default");
}

// Flattens the presets into "Name=bytes;" pairs, so a whole list, including its order, compares as
// one string.
std::string PresetList(const std::vector<SizeLimitPreset>& presets)
{
    std::string text;
    for (const SizeLimitPreset& p : presets)
        text += p.Name + "=" + std::to_string(p.Bytes) + ";";
    return text;
}

TEST(SizeLimits, PresetsComeFromTheFileAndADamagedListLosesOnlyItsBadLines)
{
    // The built-in list is used only when there is no [SizeLimits] section. An empty section gives
    // an empty list.
    const std::string builtIn = "Chat=10000000;Issue tracker=5000000;Forum post=2000000;"
                                "Emote=256000;";
    const struct
    {
        const char* file;
        std::string presets;
    } cases[] = {
        {"", builtIn},
        {"[TellurvaneInfo]\nStart=0\n", builtIn},
        {"[SizeLimits]\n", ""},
        {"[sizelimits]\nChat=25M\nTiny = 100 k \n", "Chat=25000000;Tiny=100000;"},
        {"[SizeLimits]\nno equals sign\n=5M\nBad=lots\nZero=0\nNeg=-1M\nHuge=1e9M\nGood=1M\n",
            "Good=1000000;"},
        {"[SizeLimits]\nChat=10M\nchat=25M\nChat=1M\n", "Chat=10000000;"},
        {"[SizeLimits]\nA=1M\n[Other]\nB=2M\n[SizeLimits]\nC=3M\n", "A=1000000;"},
        {"[SizeLimits]\r\nCRLF=2M\r\n", "CRLF=2000000;"},
        {"[SizeLimits]\n; Chat=8M until 2024\n# old=1M\nX=1M\n", "X=1000000;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(PresetList(ParseSizeLimits(c.file)), c.presets);
    }

    // Very long lists and names are kept within bounds, a name cut between characters.
    std::string many = "[SizeLimits]\n";
    // 101 valid entries in total, more than the cap, so the list must stop at kMostSizeLimits.
    for (int i = 0; i < 100; ++i)
        many += "P" + std::to_string(i) + "=" + std::to_string(i + 1) + "k\n";
    many += std::string(39, 'n') + "\xc3\xa9tail=1M\n";
    const auto presets = ParseSizeLimits(many);
    EXPECT_EQ(presets.size(), kMostSizeLimits);
    // Parsed alone, the long name is cut to its 39 plain characters, so the cut falls between
    // characters and never inside the bytes that follow them.
    const auto longName = ParseSizeLimits("[SizeLimits]\n" + std::string(39, 'n') + "\xc3\xa9tail=1M\n");
    ASSERT_EQ(longName.size(), 1u);
    EXPECT_EQ(longName[0].Name, std::string(39, 'n'));
}

// The default settings file ships with the presets a file without them offers.
TEST(SizeLimits, TheShippedSettingsFileHoldsTheBuiltInPresets)
{
    const std::filesystem::path shipped
        = std::filesystem::path(SABLEWICK_RESOURCES_DIR) / "settings/TellurvaneInfo.ini";
    std::string text;
    // The read is capped at kMaxProfileFileSize, the same bound the settings code uses for profile
    // files.
    ASSERT_TRUE(ReadWholeFile(shipped.string(), &text, kMaxProfileFileSize)) << shipped;
    bool found = false;
    // Checks that the shipped file really has the section, so the equality below proves its own
    // entries match and not the built-in fallback.
    ProfileSectionEntries(text, kSizeLimitsSection, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(PresetList(ParseSizeLimits(text)), PresetList(ParseSizeLimits("")));
    EXPECT_EQ(ParseSizeLimits(text).size(), 4u);
    // Its settings are those of a file without the new keys.
    const ConversionSettings s = ParseSettings(text);
    // The shipped file sets no quality or size, so only the loop arguments reach the image tool.
    EXPECT_EQ(ImageArguments(s), " \"-loop\" \"0\"");
}

} // namespace
