// Where the files a project names are looked for.
#pragma once

#include <string>

// Whether Path is a Windows path ("C:\...", "C:...", "\\server\...", "\..."): written on another machine, it
// names no file here; the relinking of moved files finds it by name.
bool IsWindowsPath(const std::string& Path);

// The place of a photo or music file that the project file ProjectFile names as Path. A relative path is
// looked for in the project file's folder first, so a project moved together with its photos, or written by
// hand, finds them; "\" also separates its folders there. Failing that, a relative path found from the
// current folder stays as it is; one found nowhere gives its place in the project's folder, which is what a
// message about it names. Full paths and Windows paths are returned as they are.
std::string PathInProjectFolder(const std::string& Path, const std::string& ProjectFile);
