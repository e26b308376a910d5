#pragma once

// Folders of a test process's own (plain C++). CTest runs many test processes side by side, so a
// folder is made unique by mkdtemp, never by looking for a free name first: two processes that
// start together could otherwise pick the same one, and the first to finish delete it under the
// other.

#include <string>

namespace kestrova::testing
{
// $TMPDIR when it holds an absolute path, else /tmp.
std::string systemTempFolder();

// A new folder parent/stem followed by six random characters, made by mkdtemp, which fails
// rather than hand out an existing one. Empty when it cannot be made.
std::string makeUniqueFolder (const std::string& parent, const std::string& stem);

// Removes the folder and everything in it, without following links.
void removeFolderTree (const std::string& path);

// The folder HOME points at in this test process (linked into every test executable): made
// before main runs, so that nothing the tests start reads or writes another process's home or
// the developer's, and removed when the process ends.
const std::string& privateHome();
} // namespace kestrova::testing
