// pictavo: with no argument or a project file, the desktop application; with anything else, the command line
// ("new", "publish", "vector", "--help", "--version", or the name of what is wrong).
//
// The commands are linked here without the window's libraries (the web engine, multimedia, widgets), which
// would take most of a short command's time just to be loaded; the window is the program pictavo-window
// beside this one, which takes over this process with the same arguments.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "CommandLine.h"
#include "Settings.h"

int main(int Argc, char** Argv) {
    if (IsCommandLine(Argc, Argv)) return RunCommandLine(Argc, Argv);
    const std::string Window = ProgramFolder() + "pictavo-window";
    execv(Window.c_str(), Argv);
    std::cerr << "pictavo: the window cannot be started: \"" << Window << "\": " << std::strerror(errno)
              << "\n";
    return 1;
}
