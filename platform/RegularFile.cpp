/*
 * Answers whether a path is a regular file, and reads one whole under a size limit, through POSIX
 * calls; Descriptor closes the opened file on every return of the reader.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qfn::platform
{
namespace
{
    /** Closes a descriptor when it goes out of scope. */
    struct Descriptor
    {
        int fd = -1;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }
    };
} // namespace

bool isRegularFile (const juce::File& path)
{
    const auto fullPath = path.getFullPathName();
    if (fullPath.isEmpty())
        return false;

    struct stat info {};
    return ::stat (fullPath.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool readRegularFile (const juce::File& path, size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto fullPath = path.getFullPathName();
    if (fullPath.isEmpty())
        return false;

    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor file { ::open (fullPath.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    if (file.fd < 0)
        return false;

    struct stat info {};
    // Type and size come from the open descriptor, not the path, so what is read is the file that
    // was checked.
    if (::fstat (file.fd, &info) != 0 || ! S_ISREG (info.st_mode) || (juce::uint64) info.st_size > maxBytes)
        return false;

    std::vector<char> data;
    // The reported size only presizes the buffer; the loop below does not rely on it.
    data.reserve ((size_t) info.st_size);
    char chunk[16384];
    for (;;)
    {
        const auto got = ::read (file.fd, chunk, sizeof (chunk));
        // A read cut short by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        // The limit is checked per chunk as well, so a file that grew after fstat gives false.
        if (got < 0 || data.size() + (size_t) got > maxBytes)
            return false;
        if (got == 0)
            break;
        data.insert (data.end(), chunk, chunk + got);
    }

    bytes.replaceAll (data.data(), data.size());
    return true;
}
} // namespace qfn::platform
