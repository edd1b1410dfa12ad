/*
 * Checks how settings are read from and written to INI text: the defaults when keys are missing,
 * the order keys are written in, round trips, where the settings file lives, the user's special
 * folders and the recent-project list. Most tests build a TIniFile in memory, run a Read or Write,
 * and compare fields or the exact CRLF text. The file-location tests set environment variables
 * through TScopedEnv, whose scope restores them, so the nesting of those scopes decides which
 * variables are in force at each check.
 */
#include "Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ProjectFakes.h"

using namespace projecttest;

namespace {

TEST(Settings, MovieOptionsDefaultsAndOrder) {
    // Reading an empty file yields every default; Write then puts all keys in the one Options
    // section, so the exact text below pins both the default values and the order they are written
    // in.
    const TMovieOptions D = TMovieOptions::Read(TIniFile());
    EXPECT_EQ(D.Width, 640);
    EXPECT_EQ(D.Height, 480);
    EXPECT_EQ(D.BackgroundColor, 0u);
    EXPECT_EQ(D.FrameRate, 25);
    EXPECT_EQ(D.ImageQuality, 85);
    EXPECT_TRUE(D.IsLoop);
    EXPECT_EQ(D.DefaultURL, "");
    EXPECT_EQ(D.URLTarget, "_blank");
    EXPECT_EQ(D.SlideDuration, 2);
    EXPECT_EQ(D.TransDuration, 2);
    EXPECT_FALSE(D.Navigation);
    EXPECT_TRUE(D.AlwaysShow);
    EXPECT_EQ(D.Color1, 13421772u);
    EXPECT_EQ(D.Color2, 16777215u);
    EXPECT_EQ(D.FaceColor, 0u);
    EXPECT_FALSE(D.ShowTime || D.VolumeControl || D.VolumeMute || D.ScreenModeSwitcher || D.FullScreen ||
                 D.Preloader || D.ExtFile);
    EXPECT_EQ(D.PreloaderColor, 0u);
    EXPECT_EQ(D.PreloaderName, "");

    TIniFile Ini;
    D.Write(Ini);
    EXPECT_EQ(
        Ini.Text(),
        "[Options]\r\nWidth=640\r\nHeight=480\r\nBackgroundColor=0\r\nFrameRate=25\r\nImageQuality=85\r\n"
        "IsLoop=1\r\nDefaultURL=\r\nURLTarget=_blank\r\nSlideDuration=2\r\nTransDuration=2\r\n"
        "Navigation=0\r\nAlwaysShow=1\r\nColor1=13421772\r\nColor2=16777215\r\nFaceColor=0\r\n"
        "ShowTime=0\r\nVolumeControl=0\r\nVolumeMute=0\r\nScreenModeSwitcher=0\r\nFullScreen=0\r\n"
        "Preloader=0\r\nPreloaderColor=0\r\nExtFile=0\r\nPreloaderName=\r\n");
    // The keys of the written section, in order, must equal Keys(), so any new option has to be
    // added there as well as to Read and Write.
    EXPECT_EQ(Ini.ReadSection("Options"),
              std::vector<std::string>(TMovieOptions::Keys().begin(), TMovieOptions::Keys().end()));
}

TEST(Settings, MovieOptionsReadBackWhatWasWritten) {
    TMovieOptions O;
    O.Width = 800, O.Height = 600, O.BackgroundColor = 0x00336699, O.FrameRate = 12, O.ImageQuality = 50;
    O.IsLoop = false, O.DefaultURL = "https://example.org/a?b=c", O.URLTarget = "_self", O.SlideDuration = 7;
    O.TransDuration = 0, O.Navigation = true, O.AlwaysShow = false, O.Color1 = 1, O.Color2 = 2,
    O.FaceColor = 3;
    O.ShowTime = O.VolumeControl = O.VolumeMute = O.ScreenModeSwitcher = O.FullScreen = O.Preloader = true;
    // 0xFF000010 lies above the signed 32-bit range, so the PreloaderColor check shows such a
    // colour survives being written as text and parsed again; the URL keeps its query characters.
    O.PreloaderColor = 0xFF000010, O.ExtFile = true, O.PreloaderName = "/p/pre loader.swf";
    TIniFile Ini;
    O.Write(Ini);
    // Parsing the written text and writing it again must give the same text, which compares every
    // field at once.
    const TMovieOptions R = TMovieOptions::Read(TIniFile::FromText(Ini.Text()));
    TIniFile Again;
    R.Write(Again);
    EXPECT_EQ(Again.Text(), Ini.Text());
    EXPECT_EQ(R.PreloaderColor, 0xFF000010u);
    EXPECT_EQ(R.DefaultURL, O.DefaultURL);
}

TEST(Settings, MainWindowKeys) {
    // With no stored values the window is centred on the given screen: Left = (1920 - 820) / 2 =
    // 550 and Top = (1080 - 500) / 2 = 290.
    const TMainWindowSettings D = TMainWindowSettings::Read(TIniFile(), 1920, 1080);
    EXPECT_TRUE(D.Maximized);
    EXPECT_EQ(D.Width, 820);
    EXPECT_EQ(D.Height, 500);
    EXPECT_EQ(D.Left, (1920 - 820) / 2);
    EXPECT_EQ(D.Top, (1080 - 500) / 2);
    EXPECT_EQ(D.DirectoryWidth, 268);
    EXPECT_EQ(D.PublishType, 0);
    EXPECT_TRUE(D.ShowTextLabel);
    EXPECT_EQ(D.LastProjectPath, "");

    // the default position follows the size read before it
    const TMainWindowSettings S =
        TMainWindowSettings::Read(TIniFile::FromText("[Main]\r\nWidth=1000\r\nHeight=700\r\n"), 1920, 1080);
    // (1920 - 1000) / 2 = 460 and (1080 - 700) / 2 = 190, so the stored size, not the default one,
    // is what gets centred.
    EXPECT_EQ(S.Left, 460);
    EXPECT_EQ(S.Top, 190);

    TIniFile Ini;
    TMainWindowSettings W = D;
    W.WriteOnClose(Ini);
    // A maximized window stores only its state and the directory pane width, and leaves any saved
    // bounds untouched.
    EXPECT_EQ(Ini.Text(), "[Main]\r\nMaximized=1\r\nDirectoryWidth=268\r\n");
    W.Maximized = false;
    W.WriteOnClose(Ini);
    // The second write rewrites Maximized and DirectoryWidth in place and appends the bounds, here
    // the centred defaults.
    EXPECT_EQ(Ini.Text(),
              "[Main]\r\nMaximized=0\r\nDirectoryWidth=268\r\nLeft=550\r\nTop=290\r\nWidth=820\r\n"
              "Height=500\r\n");

    // Frequency falls back to 44100 when the VOXFormat section lacks it.
    EXPECT_EQ(ReadVoxFrequency(TIniFile()), 44100);
    EXPECT_EQ(ReadVoxFrequency(TIniFile::FromText("[VOXFormat]\r\nFrequency=8000\r\n")), 8000);
    // LastOutputFolder defaults to the folder passed in.
    EXPECT_EQ(TRememberedFolders::Read(TIniFile(), "/explorer/").LastOutputFolder, "/explorer/");
}

TEST(Settings, FileNameAndUserFolders) {
    {
        // A non-empty settings variable names the file directly, and a default-constructed
        // TSettingsFile uses it too.
        TScopedEnv Env("PICTAVO_SETTINGS", "/somewhere/else.ini");
        EXPECT_EQ(SettingsFileName(), "/somewhere/else.ini");
        EXPECT_EQ(TSettingsFile().FileName(), "/somewhere/else.ini");
    }
    {
        // a file beside the program is used when there is one; else the user's configuration folder
        TScopedEnv Env("PICTAVO_SETTINGS", "");
        TTempFolder Config;
        // An empty settings variable is passed over, and with an absolute XDG_CONFIG_HOME the file
        // goes in a subfolder of it.
        TScopedEnv Xdg("XDG_CONFIG_HOME", Config.Folder());
        const std::string Beside = ProgramFolder() + "project_tests.ini";
        // A file beside the program left over from an earlier run would win over the configuration
        // folder, so it is removed first.
        std::filesystem::remove(Beside);
        EXPECT_EQ(SettingsFileName(), Config.Folder() + "/pictavo/pictavo.ini");
        // Update creates the missing folder and file.
        TSettingsFile().Update([](TIniFile& Ini) { Ini.WriteString("Main", "LastDir", "/x/"); });
        EXPECT_TRUE(std::filesystem::is_regular_file(Config.Folder() + "/pictavo/pictavo.ini"))
            << "made on the first write";
        {
            // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
            TScopedEnv Relative("XDG_CONFIG_HOME", "relative/path");
            TScopedEnv Home("HOME", "/home/anna");
            EXPECT_EQ(SettingsFileName(), "/home/anna/.config/pictavo/pictavo.ini");
        }
        // Once a file named after the program exists in the program's folder, it takes precedence.
        WriteFile(Beside, "");
        EXPECT_EQ(SettingsFileName(), Beside);
        std::filesystem::remove(Beside);
    }

    TTempFolder Temp;
    // user-dirs.dirs is read from XDG_CONFIG_HOME: $HOME is expanded, the comment line is skipped,
    // and each folder gets a trailing slash.
    WriteFile(Temp / "user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
              "XDG_MUSIC_DIR=\"/data/Musik/\"\n");
    TScopedEnv Config("XDG_CONFIG_HOME", Temp.Folder());
    TScopedEnv Home("HOME", "/home/anna");
    // The file has no documents entry, so that folder comes from this variable.
    TScopedEnv Documents("XDG_DOCUMENTS_DIR", "/home/anna/Docs");
    EXPECT_EQ(UserFolder("PICTURES"), "/home/anna/Bilder/");
    EXPECT_EQ(UserFolder("MUSIC"), "/data/Musik/");
    EXPECT_EQ(UserFolder("DOCUMENTS"), "/home/anna/Docs/");
    // A folder named nowhere reads as empty.
    EXPECT_EQ(UserFolder("VIDEOS"), "");
    // LastDir defaults to the pictures folder, while TRememberedFolders takes the documents folder
    // for photos and the music folder for music.
    EXPECT_EQ(TMainWindowSettings::Read(TIniFile(), 800, 600).LastDir, "/home/anna/Bilder/");
    const TRememberedFolders F = TRememberedFolders::Read(TIniFile(), "/x/");
    EXPECT_EQ(F.LastPhotoPath, "/home/anna/Docs/");
    EXPECT_EQ(F.LastMusicPath, "/data/Musik/");
}

TEST(Settings, UpdateWritesSafelyAndMissingFileReadsAsDefaults) {
    TTempFolder Temp;
    const TSettingsFile Settings(Temp / "s.ini");
    // A missing file reads as an empty INI rather than failing.
    EXPECT_EQ(Settings.Read().Text(), "");
    Settings.Update([](TIniFile& Ini) { Ini.WriteInteger("Main", "Width", 900); });
    // Each Update reads the file, applies the change and writes it back, so the second call keeps
    // the first call's Width.
    Settings.Update([](TIniFile& Ini) { Ini.WriteInteger("Main", "Height", 700); });
    EXPECT_EQ(ReadFile(Temp / "s.ini"), "[Main]\r\nWidth=900\r\nHeight=700\r\n");
}

TEST(Settings, RecentProjects) {
    TRecentProjects R;
    TIniFile Ini;
    // An empty path is not recorded, and nothing is written.
    R.Add(Ini, "");
    EXPECT_EQ(Ini.Text(), "");
    // ten entries: the newest first, the oldest falls off; "&" stays part of the path
    for (int i = 0; i < 11; ++i) {
        R.Add(Ini, "/p/Tom & Jerry " + std::to_string(i) + ".pvs");
        // Loading after each Add brings the slots in line with what was written.
        R.Load(Ini);
    }
    // Eleven adds keep ten entries: numbers 10 down to 1, with 0 dropped.
    EXPECT_EQ(R.Slots()[0], "/p/Tom & Jerry 10.pvs");
    EXPECT_EQ(R.Slots()[9], "/p/Tom & Jerry 1.pvs");
    EXPECT_EQ(Ini.ReadSection("RecentProject").size(), 10u);
    // one already in the list keeps its place, compared in upper case
    const std::string Before = Ini.Text();
    R.Add(Ini, "/P/TOM & JERRY 5.PVS");
    // The text is unchanged, so the existing entry is not moved to the front either.
    EXPECT_EQ(Ini.Text(), Before);

    // a missing or empty key leaves its slot as it was and later keys are still read
    TRecentProjects Gaps;
    Gaps.Load(TIniFile::FromText("[RecentProject]\r\n0=/a.pvs\r\n1=\r\n3=/c.pvs\r\n"));
    EXPECT_EQ(Gaps.Slots()[0], "/a.pvs");
    EXPECT_EQ(Gaps.Slots()[1], "");
    EXPECT_EQ(Gaps.Slots()[3], "/c.pvs");
    // Loading an empty file changes no slot, since every key is missing.
    Gaps.Load(TIniFile());
    EXPECT_EQ(Gaps.Slots()[3], "/c.pvs");
    TIniFile Written;
    // Add shifts each slot down one and writes only the non-empty ones: /a.pvs moves from 0 to 1,
    // the empty slots 1 and 2 become 2 and 3 and are not written, and /c.pvs moves from 3 to 4.
    Gaps.Add(Written, "/new.pvs");
    EXPECT_EQ(Written.Text(), "[RecentProject]\r\n0=/new.pvs\r\n1=/a.pvs\r\n4=/c.pvs\r\n");
}

}  // namespace

TEST(Settings, WebPlayerIsOnUnlessTurnedOff) {
    // Section and key names match regardless of case, a value that is not a number falls back to
    // on, and the key counts only in the Options section.
    const std::pair<const char*, bool> Cases[] = {
        {"", true},
        {"[Options]\r\nWebPlayer=0\r\n", false},
        {"[options]\r\nwebplayer=1\r\n", true},
        {"[Options]\r\nWebPlayer=no\r\n", true},  // not a number: the default
        {"[Main]\r\nWebPlayer=0\r\n", true},
    };
    for (const auto& [Text, On] : Cases) EXPECT_EQ(ReadWebPlayer(TIniFile::FromText(Text)), On) << Text;
}
