#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace kestrova::host
{
// The first bytes of a file, mapped read-write and shared with every process that maps the same
// file. The file is made, or grown with zeros, when it is shorter; it is never shrunk or cleared,
// so a process that maps it late sees what the others wrote. data() is null when that failed.
class SharedFileView
{
public:
    SharedFileView (const juce::File& file, std::size_t size);
    ~SharedFileView();

    SharedFileView (const SharedFileView&) = delete;
    SharedFileView& operator= (const SharedFileView&) = delete;

    void* data() const noexcept { return view; }

private:
    void* view = nullptr;
    std::size_t size = 0;
    void* mapping = nullptr; // Windows: the file mapping
    juce::int64 file = -1;   // the file's descriptor or handle
};
} // namespace kestrova::host
