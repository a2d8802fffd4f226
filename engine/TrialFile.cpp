/*
 * Reserves a hidden, uniquely named file beside an output with mkstemps and holds its path. The
 * file is unlinked when the object is dropped, unless MoveTo has renamed it over the target. The
 * move operations hand the path over and clear it in the source, so that only the new owner
 * removes the file.
 */
#include "engine/TrialFile.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// A long output name would leave no room for the six random letters within NAME_MAX.
constexpr std::size_t kLongestStem = 180;

} // namespace

TrialFile::TrialFile(const std::string& beside)
{
    const std::size_t slash = beside.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
    const std::string name = beside.substr(folder.size());
    const std::size_t dot = name.rfind('.');
    // A leading dot is no extension. For example, "/out/clip.gif" gives the pattern
    // "/out/.clip-XXXXXX.gif".
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    const std::string stem = name.substr(0, name.size() - extension.size()).substr(0, kLongestStem);
    const std::string pattern = folder + "." + stem + "-XXXXXX" + extension;
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    // The suffix length tells mkstemps that the extension follows the six X's. The descriptor
    // closes at once, and the empty file stays as the reservation.
    const UniqueFd fd(::mkstemps(text.data(), static_cast<int>(extension.size())));
    if (!fd.IsOpen()) {
        m_error
            = std::string("cannot write a trial beside ") + beside + ": " + std::strerror(errno);
        return;
    }
    m_path = text.data();
}

TrialFile::TrialFile(TrialFile&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_error(std::move(other.m_error))
{
    other.m_path.clear();
}

TrialFile& TrialFile::operator=(TrialFile&& other) noexcept
{
    if (this != &other) {
        Remove();
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        other.m_path.clear();
    }
    return *this;
}

TrialFile::~TrialFile()
{
    Remove();
}

bool TrialFile::MoveTo(const std::string& target)
{
    if (m_path.empty() || ::rename(m_path.c_str(), target.c_str()) != 0)
        return false;
    // Clearing the path keeps the destructor from unlinking the file under its new name.
    m_path.clear();
    return true;
}

void TrialFile::Remove()
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_path.clear();
}
