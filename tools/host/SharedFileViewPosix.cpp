#include "tools/host/SharedFileView.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::host
{
SharedFileView::SharedFileView (const juce::File& path, std::size_t sizeIn) : size (sizeIn)
{
    path.getParentDirectory().createDirectory();
    const int fd = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (fd < 0)
        return;

    file = fd;

    // Growing a new file to its size zero-fills it; a file that already has them keeps them.
    struct stat st {};

    if (::fstat (fd, &st) != 0 || (st.st_size < (off_t) size && ::ftruncate (fd, (off_t) size) != 0))
        return;

    if (auto* mapped = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0); mapped != MAP_FAILED)
        view = mapped;
}

SharedFileView::~SharedFileView()
{
    if (view != nullptr)
        ::munmap (view, size);

    if (file >= 0)
        ::close ((int) file);
}
} // namespace kestrova::host
