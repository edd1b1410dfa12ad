// What "pictavo --version" says: the program's version and those of the libraries it runs on.
#pragma once

#include <string>

// Lines of text, the program first; the libraries' versions are those loaded, where they tell.
std::string VersionText();
