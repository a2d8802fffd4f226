/*
 * Reads, checks, shows and saves the conversion settings and the size-limit presets kept in one
 * profile file. The file sits beside the program when the user may write there; otherwise it sits
 * in the user's config folder, seeded from the program's copy on first read. Saving and reading
 * pick their paths separately, so reading still falls back to the program's file where the user
 * has no copy. ParseSettings takes each key's raw text through kSettingFields. NormalisedSettings
 * checks typed input against each field's range before it is written, and DisplayForms checks
 * stored text again before it is shown.
 */
#include "engine/Settings.h"

#include "engine/SettingsText.h"
#include "platform/AsciiText.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserProfiles.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

// A read returns at most 99 characters of a value.
constexpr std::size_t kValueBuffer = 100;

// A missing key reads as the text "ERROR", not as empty; a found value is cut to 99 characters, so
// a 150-character value keeps its first 99.
std::string ReadKey(const std::string& text, const char* key)
{
    bool found = false;
    std::string value = FindProfileValue(text, kSettingsSection, key, &found);
    if (!found)
        return "ERROR";
    if (value.size() > kValueBuffer - 1)
        value.resize(kValueBuffer - 1);
    return value;
}

} // namespace

// Where saves go; empty when the program folder is not writable and the user has no config folder,
// which SaveSettings treats as nowhere to save.
std::string SettingsFilePath()
{
    const std::string folder = ProgramFolder();
    if (IsFolderWritableByUser(folder))
        return folder + kSettingsFileName;
    // An installed program: each user's own copy, if the user has a folder of their own.
    const std::string own = ConfigFolder();
    return own.empty() ? std::string() : own + kSettingsFileName;
}

std::string SettingsReadPath()
{
    const std::string folder = ProgramFolder();
    if (IsFolderWritableByUser(folder))
        return folder + kSettingsFileName;
    const std::string defaults = folder + kSettingsFileName;
    const std::string own = ConfigFolder();
    // With no config folder of the user's, reads go straight to the program's file.
    if (own.empty())
        return defaults;
    // The user's own copy, made from the program's default on first use so that the first
    // conversion works at once. Where it cannot be made (a read-only home), the default serves:
    // reading needs no folder of the user's.
    const std::string path = own + kSettingsFileName;
    struct stat st;
    // The copy is seeded only when the file is truly absent (ENOENT); any other stat failure
    // leaves it alone and falls to the default below.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        std::string text;
        if (ReadWholeFile(defaults, &text, kMaxProfileFileSize))
            WriteFileAtomically(path, text);
    }
    // A path that exists but is not a regular file, such as a folder of that name, also falls back
    // to the default.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : defaults;
}

ConversionSettings ParseSettings(const std::string& text)
{
    ConversionSettings s;
    s.FileExists = true;
    // Each field is set through its member pointer, so a key absent from the text becomes "ERROR";
    // FileExists is set whatever the text holds.
    for (const SettingField* field : kSettingFields)
        s.*(field->Stored) = ReadKey(text, field->Key);
    return s;
}

ConversionSettings LoadSettings()
{
    std::string text;
    if (!ReadWholeFile(SettingsReadPath(), &text, kMaxProfileFileSize))
        return ConversionSettings {};
    return ParseSettings(text);
}

ConversionSettings NormalisedSettings(const SettingsInput& in)
{
    ConversionSettings s;
    s.FileExists = true;
    const long long start = IntegerValue(in.Start);
    // An out-of-range start stores the field's save fallback.
    s.Start = InRange(kStartField, start) ? FormatInteger(start) : kStartField.SaveFallback;

    const long long end = IntegerValue(in.End);
    // End is compared with the parsed start even when that start was out of range; start 10 and
    // end 10 store End's fallback.
    s.End = end > start ? FormatInteger(end) : kEndField.SaveFallback;

    // Sizes are stored as typed. "auto" on one side, beside a number on the other, keeps
    // the picture's proportions; a file without it reads as before.
    const bool widthValid = InRange(kWidthField, IntegerValue(in.ResolutionX));
    const bool heightValid = InRange(kHeightField, IntegerValue(in.ResolutionY));
    const bool widthAuto = EqualsIgnoringCase(in.ResolutionX, "auto") && heightValid;
    const bool heightAuto = EqualsIgnoringCase(in.ResolutionY, "auto") && widthValid;
    // Example: "320" beside "auto" stores "320"; "auto" beside "auto" stores the fallback, since
    // "auto" needs a valid number on the other side.
    s.ResolutionX = widthValid ? in.ResolutionX
        : widthAuto            ? std::string("auto")
                               : std::string(kWidthField.SaveFallback);
    // A valid height is kept only beside a valid or auto width; beside an invalid width it falls
    // back too.
    s.ResolutionY = heightValid && (widthValid || widthAuto) ? in.ResolutionY
        : heightAuto                                         ? std::string("auto")
                     : std::string(kHeightField.SaveFallback);

    // The real-valued fields share one loop: each typed text is parsed, range-checked and stored
    // with two decimals.
    const std::pair<const SettingField*, std::string SettingsInput::*> reals[] = {
        { &kQualityField, &SettingsInput::VBRValue },
        { &kIntervalField, &SettingsInput::ImagesPerSecond },
        { &kFrameRateField, &SettingsInput::TimeDelay },
    };
    for (const auto& [field, typed] : reals) {
        const double value = RealValue(in.*typed);
        s.*(field->Stored) = InRange(*field, value) ? FormatFixed2(value) : field->SaveFallback;
    }

    s.FileFormat = FormatInteger(in.FileFormatIndex);

    const long long loop = IntegerValue(in.Loop);
    s.Loop = InRange(kLoopField, loop) ? FormatInteger(loop) : kLoopField.SaveFallback;

    const long long gifQuality = IntegerValue(in.GifQuality);
    s.GifQuality = InRange(kGifQualityField, gifQuality) ? FormatInteger(gifQuality)
                                                         : kGifQualityField.SaveFallback;
    long long bytes = 0;
    // A size limit must parse as a byte size in the field's range and is stored in
    // StoredByteSize's form, not as typed.
    s.MaxSize
        = ParseByteSize(in.MaxSize, &bytes) && InRange(kMaxSizeField, static_cast<double>(bytes))
        ? StoredByteSize(bytes)
        : kMaxSizeField.SaveFallback;
    // Only fitting by frames is written as "frames"; any other choice stores the field's fallback.
    s.FitBy = in.FitByFrames ? "frames" : kFitByField.SaveFallback;
    return s;
}

std::string SettingsFileText(const std::string& existing, const SettingsInput& in)
{
    const ConversionSettings s = NormalisedSettings(in);
    std::string text = existing;
    for (const SettingField* field : kSettingFields) {
        const std::string& value = s.*(field->Stored);
        // A WrittenWhenSet field holding its fallback is written only when its key already exists,
        // so a file that never had the key stays without it.
        if (field->WrittenWhenSet && value == field->SaveFallback) {
            bool present = false;
            FindProfileValue(text, kSettingsSection, field->Key, &present);
            if (!present)
                continue;
        }
        // Keys are replaced one by one in the running text, so the other lines and sections of
        // `existing` are kept.
        text = ReplaceProfileValue(text, kSettingsSection, field->Key, value);
    }
    return text;
}

bool SaveSettings(const SettingsInput& input)
{
    const std::string path = SettingsFilePath();
    if (path.empty())
        return false; // no place to save
    // The user's first save starts from the program's default file, keeping its other lines.
    std::string existing;
    // Any status but TooLarge and Failed goes on with the text read.
    const FileReadStatus read = ReadRegularFile(SettingsReadPath(), &existing, kMaxProfileFileSize);
    if (read == FileReadStatus::TooLarge || read == FileReadStatus::Failed)
        return false; // replacing it would lose what it holds
    // One write for all keys, so a crash never leaves a mix of old and new.
    return WriteFileAtomically(path, SettingsFileText(existing, input));
}

SettingsDisplay DisplayForms(const ConversionSettings& s)
{
    SettingsDisplay d;
    const long long start = IntegerValue(s.Start);
    // Unlike saving, each stored value must also be given, and falls back to the field's ResetText
    // for display.
    d.Start = IsGiven(s.Start) && InRange(kStartField, start) ? FormatInteger(start)
                                                              : kStartField.ResetText;

    const long long end = IntegerValue(s.End);
    d.End = IsGiven(s.End) && end > start ? FormatInteger(end) : kEndField.ResetText;

    // A size shows only with its other side; both are shown as stored. "auto" shows
    // beside a number.
    auto sizeForm
        = [](const SettingField& field, const std::string& own, const std::string& other) {
              // An "auto" side shows only when the other side is a given number in range; a number
              // shows only when the other side is not the literal "Default".
              if (EqualsIgnoringCase(own, "auto"))
                  return IsGiven(other) && InRange(field, IntegerValue(other))
                      ? std::string("auto")
                      : std::string(field.ResetText);
              return IsGiven(own) && other != "Default" && InRange(field, IntegerValue(own))
                  ? own
                  : std::string(field.ResetText);
          };
    d.ResolutionX = sizeForm(kWidthField, s.ResolutionX, s.ResolutionY);
    d.ResolutionY = sizeForm(kHeightField, s.ResolutionY, s.ResolutionX);

    const std::pair<const SettingField*, std::string SettingsDisplay::*> reals[] = {
        { &kQualityField, &SettingsDisplay::VBRValue },
        { &kIntervalField, &SettingsDisplay::ImagesPerSecond },
        { &kFrameRateField, &SettingsDisplay::TimeDelay },
    };
    for (const auto& [field, shown] : reals) {
        const std::string& stored = s.*(field->Stored);
        const double value = RealValue(stored);
        d.*shown
            = IsGiven(stored) && InRange(*field, value) ? FormatFixed2(value) : field->ResetText;
    }

    const long long format = IntegerValue(s.FileFormat);
    // An unset or out-of-range format shows index 0, the first format.
    d.FileFormatIndex = IsGiven(s.FileFormat) && InRange(kFormatField, format) ? format : 0;

    // Replay count 0 is the list's first entry, "Infinite Loop".
    const long long loop = IntegerValue(s.Loop);
    // The first entry is chosen for an unset count, one out of range, or one equal to the field's
    // lowest value; LoopText is then empty, and otherwise it shows the stored text as is.
    d.SelectFirstLoopEntry
        = !(IsGiven(s.Loop) && loop > kLoopField.Low && InRange(kLoopField, loop));
    d.LoopText = d.SelectFirstLoopEntry ? std::string() : s.Loop;

    const long long gifQuality = IntegerValue(s.GifQuality);
    d.GifQuality = IsGiven(s.GifQuality) && InRange(kGifQualityField, gifQuality)
        ? FormatInteger(gifQuality)
        : kGifQualityField.ResetText;
    d.MaxSizeBytes = MaxSizeBytes(s);
    d.FitByFrames = FitsByFrames(s);
    return d;
}

// Returns 0 for an unset, unparsable or out-of-range limit, so callers see one value for every
// unusable form.
long long MaxSizeBytes(const ConversionSettings& s)
{
    long long bytes = 0;
    if (!IsGiven(s.MaxSize) || !ParseByteSize(s.MaxSize, &bytes))
        return 0;
    return InRange(kMaxSizeField, static_cast<double>(bytes)) ? bytes : 0;
}

bool FitsByFrames(const ConversionSettings& s)
{
    // Case does not matter, so "Frames" also counts.
    return EqualsIgnoringCase(s.FitBy, "frames");
}

std::vector<SizeLimitPreset> ParseSizeLimits(const std::string& fileText)
{
    bool found = false;
    // A section that is present but empty yields no presets; only a missing section brings in the
    // built-in list.
    auto entries = ProfileSectionEntries(fileText, kSizeLimitsSection, &found);
    if (!found) {
        entries.clear();
        for (const auto& [name, size] : kDefaultSizeLimits)
            entries.emplace_back(name, size);
    }
    std::vector<SizeLimitPreset> presets;
    for (auto& [name, size] : entries) {
        // The cap counts kept presets only, so skipped lines do not use up places.
        if (presets.size() == kMostSizeLimits)
            break;
        long long bytes = 0;
        // Lines that start with ; or # are a person's notes.
        if (name.empty() || name[0] == ';' || name[0] == '#' || !ParseByteSize(size, &bytes)
            || !InRange(kMaxSizeField, static_cast<double>(bytes)))
            continue;
        if (name.size() > kLongestSizeLimitName) {
            // Cut between characters, not inside one of UTF-8.
            std::size_t cut = kLongestSizeLimitName;
            // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a
            // character's first byte; when the limit falls on the second byte of a two-byte
            // character, that whole character is dropped.
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut;
            name.resize(cut);
        }
        // A name repeated in any letter case keeps only its first preset; the comparison uses the
        // already cut name.
        const bool repeated = std::any_of(presets.begin(), presets.end(),
            [&](const SizeLimitPreset& p) { return EqualsIgnoringCase(p.Name, name); });
        if (!repeated)
            presets.push_back({ name, bytes });
    }
    return presets;
}

std::vector<SizeLimitPreset> LoadSizeLimits()
{
    std::string text;
    if (!ReadWholeFile(SettingsReadPath(), &text, kMaxProfileFileSize))
        text.clear(); // no file: the presets it would have shipped with
    return ParseSizeLimits(text);
}
