// The window's side of a project whose photos or music moved: one message listing them with the offer to
// look for them, a folder chosen by the user, and the search by name on another thread while the progress
// window shows (Cancel ends it).
#pragma once

#include <QString>
#include <map>
#include <string>
#include <vector>

class TUserDialogs;
class TProgress;

std::map<std::string, std::string> LocateMissingFiles(TUserDialogs& Dialogs, TProgress& Progress,
                                                      const QString& StartFolder, const std::string& Message,
                                                      const std::vector<std::string>& Missing);
