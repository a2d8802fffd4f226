#pragma once

#include <string>

// A hidden file beside an output ("FOLDER/.NAME-XXXXXX.EXT", the output's extension kept so
// that the image tool writes the same format), for a trial that must not land where the
// user's file is. The name is taken at once (an empty private file, made only when no file
// has it), so that no one else can be using it; the file under it is removed when the trial
// is dropped, unless it was moved into place.
class TrialFile
{
public:
    explicit TrialFile(const std::string& beside);
    TrialFile(TrialFile&& other) noexcept;
    TrialFile& operator=(TrialFile&& other) noexcept;
    TrialFile(const TrialFile&) = delete;
    TrialFile& operator=(const TrialFile&) = delete;
    ~TrialFile();

    // Empty when no name could be taken (`Error` says why).
    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }
    // Renames the file over `target`; the trial then owns nothing. False (errno set) when the
    // rename failed, and the file stays the trial's.
    bool MoveTo(const std::string& target);

private:
    void Remove();

    std::string m_path;
    std::string m_error;
};
