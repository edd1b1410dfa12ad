// The command line of pictavo: "new", "publish", "vector" and "help" run without a window.
#pragma once

// Whether the arguments name a command of the command line (else they start the window).
bool IsCommandLine(int Argc, char** Argv);
// Runs the command; the exit status is 0 done, 1 failed, 2 wrong usage.
int RunCommandLine(int Argc, char** Argv);
