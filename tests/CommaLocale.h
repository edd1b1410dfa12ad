// A German locale in force for the life of the object, as a user's desktop may set it: its decimal separator
// is a comma, which printf and strtod then follow. It is made with localedef into a folder of the tests' own,
// since a fresh machine has no locale but C.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class TCommaLocale {
  public:
    TCommaLocale() {
        const auto Folder = std::filesystem::temp_directory_path() / "pictavo-tests-locale";
        std::filesystem::create_directories(Folder);
        const std::string Command =
            "localedef -i de_DE -f UTF-8 '" + (Folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(Command.c_str()) != 0 && !std::filesystem::exists(Folder / "de_DE.UTF-8")) {
            Problem_ = "no German locale can be made here";
            return;
        }
        setenv("LOCPATH", Folder.c_str(), 1);
        Previous_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            Problem_ = "the German locale does not load";
            return;
        }
        char Printed[16];
        std::snprintf(Printed, sizeof Printed, "%g", 22.5);
        if (std::string(Printed) != "22,5") Problem_ = "the German locale prints " + std::string(Printed);
    }
    ~TCommaLocale() {
        if (!Previous_.empty()) std::setlocale(LC_ALL, Previous_.c_str());
        unsetenv("LOCPATH");
    }
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;

    // Why the locale is not in force; empty when it is.
    const std::string& Problem() const { return Problem_; }

  private:
    std::string Previous_;
    std::string Problem_;
};
