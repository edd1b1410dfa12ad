// The files a run leaves in the output folder: the page, the snippet, the executable, the web player, and
// nothing half-written when something fails.
#include <gtest/gtest.h>

#include <QImage>

#include <sstream>

#include "Executable.h"
#include "HtmlPage.h"
#include "PublishFiles.h"
#include "PublishFixture.h"
#include "TodaysPages.h"

using namespace publishtest;
using projecttest::FolderContents;
using projecttest::TSmallDisk;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> L;
    size_t At = 0;
    for (size_t End; (End = Text.find("\r\n", At)) != std::string::npos; At = End + 2)
        L.push_back(Text.substr(At, End - At));
    EXPECT_EQ(At, Text.size()) << "every line ends with CR LF, the last one too";
    return L;
}

TEST(HtmlPage, HolidayPageLines) {
    const std::string Text = HtmlPageText("Holiday", "show.swf", 640, 480, false);
    const std::vector<std::string> L = Lines(Text);
    ASSERT_EQ(L.size(), 43u);
    EXPECT_EQ(Text.find('\n') - 1, Text.find('\r'));
    EXPECT_NE(static_cast<unsigned char>(Text[0]), 0xEF) << "no byte-order mark";
    EXPECT_TRUE(L[0].starts_with(R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" ")"))
        << L[0];
    EXPECT_TRUE(L[0].ends_with(R"(.dtd">)")) << L[0];
    EXPECT_TRUE(L[1].starts_with("<html xmlns=") && L[1].ends_with(R"( xml:lang="en" lang="en">)")) << L[1];
    EXPECT_EQ(L[3], R"(<meta http-equiv="Content-Type" content="text/html; charset=UTF-8" />)");
    EXPECT_EQ(L[4], "<title>Holiday</title>");
    EXPECT_EQ(L[7], "");
    EXPECT_EQ(L[11], "\tcolor: #006633;");
    EXPECT_EQ(L[19], R"(      <td align="center"><H2>Holiday</H2></td>)");
    EXPECT_TRUE(
        L[24].starts_with("\t<object classid=\"clsid:d27cdb6e-ae6d-11cf-96b8-444553540000\" codebase=\""))
        << L[24];
    EXPECT_TRUE(L[24].ends_with(R"(" width="640" height="480" id="tech" align="middle">)")) << L[24];
    for (size_t i : {24u, 28u}) {
        EXPECT_NE(L[i].find(R"(width="640" height="480")"), std::string::npos) << "line " << i + 1;
    }
    EXPECT_NE(L[24].find("#version=6,0,0,0\" "), std::string::npos);
    EXPECT_EQ(L[26], "\t\t<param name=\"movie\" value=\"show.swf\" />");
    EXPECT_TRUE(
        L[28].starts_with("\t\t<embed src=\"show.swf\" quality=\"high\" width=\"640\" height=\"480\" "))
        << L[28];
    EXPECT_TRUE(L[28].ends_with("\" />")) << L[28];
    EXPECT_EQ(L[29], "\t</object>");
    EXPECT_TRUE(L[34].starts_with("        Created by <a href=\"")) << L[34];
    EXPECT_TRUE(L[34].ends_with("\" target=\"_blank\">Pictavo</a>")) << L[34];
    EXPECT_EQ(L[42], "</html>");
    for (const char* Placeholder : {"Title", "FlashFileName", "swf-width", "swf-height"})
        EXPECT_EQ(Text.find(Placeholder), std::string::npos) << Placeholder;
}

TEST(HtmlPage, PlaceholdersAreReplacedOneAfterAnother) {
    // The title is filled first, so the words it holds are filled by the later steps.
    const auto L = Lines(HtmlPageText("FlashFileName at swf-width", "a.swf", 320, 240, false));
    EXPECT_EQ(L[19], R"(      <td align="center"><H2>a.swf at 320</H2></td>)");
}

TEST(HtmlPage, OrdinaryNamesGiveTodaysPage) {
    EXPECT_EQ(HtmlPageText("Holiday", "show.swf", 640, 480, true), HolidayPageWithWebPlayer);
    // the page without the web player is this one without its line (WebPlayerLineFollowsLineSix)
    EXPECT_EQ(HtmlSnippet("show.swf", 640, 480), ShowSnippet);
    EXPECT_EQ(HtmlPageText("My trip (2024), day 1!", "my_show-2024.v2+final.swf", 320, 240, true),
              PunctuatedPage);
}

// The player asks for the file the name names, whatever the name holds; the attribute stays one attribute.
TEST(HtmlPage, MovieNamesAreWrittenAsURLs) {
    const std::pair<const char*, const char*> Cases[] = {
        {"#1.swf", "%231.swf"},
        {"what?.swf", "what%3F.swf"},
        {"100%.swf", "100%25.swf"},
        {"Tom & Jerry.swf", "Tom%20&amp;%20Jerry.swf"},
        {"say \"hi\".swf", "say%20%22hi%22.swf"},
        {"it's.swf", "it&#39;s.swf"},
        {"\xC3\x89t\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F.swf", "%C3%89t%C3%A9%20%E5%86%99%E7%9C%9F.swf"},
        {"c:\\x.swf", "c%3A%5Cx.swf"},
        {"<b>.swf", "%3Cb%3E.swf"},
        // the name is not taken for the placeholders it spells
        {"swf-width of FlashFileName.swf", "swf-width%20of%20FlashFileName.swf"},
    };
    for (const auto& [Name, Written] : Cases) {
        const auto L = Lines(HtmlPageText("Holiday", Name, 640, 480, false));
        ASSERT_EQ(L.size(), 43u) << Name;
        EXPECT_EQ(L[26], std::string("\t\t<param name=\"movie\" value=\"") + Written + "\" />") << Name;
        EXPECT_TRUE(L[28].starts_with(std::string("\t\t<embed src=\"") + Written +
                                      "\" quality=\"high\" width=\"640\""))
            << Name << "\n"
            << L[28];
        const std::string Snippet = HtmlSnippet(Name, 640, 480);
        EXPECT_NE(Snippet.find(std::string("value=\"") + Written + "\" />"), std::string::npos) << Snippet;
        EXPECT_NE(Snippet.find(std::string("src=\"") + Written + "\" quality"), std::string::npos) << Snippet;
    }
}

// Browsers name the tab after the title element and search engines the page: both it and the heading hold
// the show's title, escaped, whatever it holds.
TEST(HtmlPage, TitleIsThePageNameAndTheHeadingsText) {
    const auto L = Lines(HtmlPageText("<i>Tom & Jerry</i> \"2\"", "a.swf", 320, 240, false));
    EXPECT_EQ(L[4], R"(<title>&lt;i&gt;Tom &amp; Jerry&lt;/i&gt; "2"</title>)");
    EXPECT_EQ(L[19], R"(      <td align="center"><H2>&lt;i&gt;Tom &amp; Jerry&lt;/i&gt; "2"</H2></td>)");
    EXPECT_EQ(Lines(HtmlPageText("", "a.swf", 320, 240, false))[4], "<title></title>");
}

TEST(HtmlPage, WebPlayerLineFollowsLineSix) {
    const auto Without = Lines(HtmlPageText("Holiday", "show.swf", 640, 480, false));
    const auto With = Lines(HtmlPageText("Holiday", "show.swf", 640, 480, true));
    ASSERT_EQ(With.size(), 44u);
    EXPECT_EQ(With[5], "</head>");
    EXPECT_EQ(With[6], R"(<script src="ruffle/ruffle.js"></script>)");
    std::vector<std::string> Rest = With;
    Rest.erase(Rest.begin() + 6);
    EXPECT_EQ(Rest, Without);
}

TEST(HtmlPage, SnippetIsTheFilledObjectElement) {
    const std::string S = HtmlSnippet("show.swf", 640, 480);
    EXPECT_EQ(S.substr(0, 7), "<object");
    EXPECT_EQ(S.substr(S.size() - 9), "</object>");
    EXPECT_NE(S.find("\r\n\t\t<param name=\"movie\" value=\"show.swf\" />\r\n"), std::string::npos);
    EXPECT_NE(S.find(R"(<embed src="show.swf")"), std::string::npos);
    EXPECT_NE(S.find(R"(width="640" height="480" id="tech")"), std::string::npos);
    EXPECT_EQ(Lines(S + "\r\n").size(), 6u);
    for (const char* Placeholder : {"Title", "FlashFileName", "swf-width", "swf-height", "<H2>"})
        EXPECT_EQ(S.find(Placeholder), std::string::npos) << Placeholder;
}

TEST(Executable, ProjectorMovieMagicAndMovieSize) {
    TTempFolder Temp;
    WriteFile(Temp / "FlashPlayer.exe", "MZ projector");
    const std::string Movie(300, 'm');
    WriteFile(Temp / "show.swf", "CWS" + Movie);
    EXPECT_EQ(MakeExe(Temp / "show.swf", Temp / "FlashPlayer.exe"), Temp / "show.exe");
    const std::string Exe = ReadFile(Temp / "show.exe");
    EXPECT_EQ(Exe, "MZ projectorCWS" + Movie + std::string("\x56\x34\x12\xFA\x2F\x01\x00\x00", 8));
    EXPECT_TRUE((fs::status(Temp / "show.exe").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST(Executable, MissingProjectorCreatesNoExecutable) {
    TTempFolder Temp;
    WriteFile(Temp / "show.swf", "CWS");
    WriteFile(Temp / "show.exe", "old");
    EXPECT_THROW(MakeExe(Temp / "show.swf", Temp / "FlashPlayer.exe"), ESWFError);
    EXPECT_EQ(ReadFile(Temp / "show.exe"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Folder()), fs::directory_iterator()), 2);
}

// Outputs written one by one and put in place together.
TEST(StagedFiles, TargetsChangeOnlyAtCommit) {
    TTempFolder Temp;
    WriteFile(Temp / "page.html", "old page");
    WriteFile(Temp / "gone.swf", "old movie");
    const auto Before = FolderContents(Temp.Folder());
    {
        TStagedFiles Files;
        const std::string Page = Files.Stage(Temp / "page.html");
        EXPECT_EQ(fs::path(Page).parent_path(), fs::path(Temp.Folder()).parent_path());
        EXPECT_EQ(fs::path(Page).extension(), ".html");
        WriteFile(Page, "new page");
        Files.MakeFolder(Temp / "ruffle");
        WriteFile(Files.Stage(Temp / "ruffle/ruffle.js"), "player");
        Files.Remove(Temp / "gone.swf");
        EXPECT_EQ(ReadFile(Temp / "page.html"), "old page");
        EXPECT_EQ(Files.NamedByTargets("Cannot write file \"" + Page + "\""),
                  "Cannot write file \"" + Temp / "page.html" + "\"");
    }
    EXPECT_EQ(FolderContents(Temp.Folder()), Before) << "an uncommitted set leaves nothing behind";

    TStagedFiles Files;
    WriteFile(Files.Stage(Temp / "page.html"), "new page");
    Files.MakeFolder(Temp / "ruffle");
    WriteFile(Files.Stage(Temp / "ruffle/ruffle.js"), "player");
    Files.Remove(Temp / "gone.swf");
    Files.Commit();
    EXPECT_EQ(FolderContents(Temp.Folder()),
              (std::map<std::string, std::string>{
                  {"page.html", "new page"}, {"ruffle", "<folder>"}, {"ruffle/ruffle.js", "player"}}));
}

TEST(StagedFiles, CommitThatFailsHalfwayPutsBackWhatItReplaced) {
    TTempFolder Temp;
    WriteFile(Temp / "a.swf", "old a");
    WriteFile(Temp / "d.exe", "old d");
    auto Expected = FolderContents(Temp.Folder());
    TStagedFiles Files;
    WriteFile(Files.Stage(Temp / "a.swf"), "new a");
    Files.Remove(Temp / "d.exe");
    WriteFile(Files.Stage(Temp / "b.html"), "new b");
    WriteFile(Files.Stage(Temp / "c.js"), "new c");
    // A folder takes c's name after it was staged: its file cannot be put in place.
    fs::create_directory(Temp / "c.js");
    WriteFile(Temp / "c.js/inside", "x");
    Expected["c.js"] = "<folder>";
    Expected["c.js/inside"] = "x";
    try {
        Files.Commit();
        ADD_FAILURE() << "committed";
    } catch (const ESWFError& E) {
        EXPECT_NE(std::string(E.what()).find(Temp / "c.js"), std::string::npos) << E.what();
    }
    EXPECT_EQ(FolderContents(Temp.Folder()), Expected);
}

using PublishOutputs = TPublishFixture;

TEST_F(PublishOutputs, PageWithTheWebPlayerBesideIt) {
    WriteSettings();
    MakeStrip({{2}});
    const TPublishResult R = Publisher().Publish();
    // The page shows the first frame as a picture beside it until the player runs.
    // The photos are beside the movie, which the player loads as the show reaches them.
    EXPECT_EQ(R.Files, (std::vector<std::string>{Output + "show.swf", Output + "show.html",
                                                 Output + "show_start.jpg", Output + "show_photos/"}));
    EXPECT_EQ(OutputFiles(),
              (std::vector<std::string>{"ruffle", "ruffle/0123.wasm", "ruffle/core.ruffle.0123.js",
                                        "ruffle/ruffle.js", "show.html", "show.swf", "show_photos",
                                        "show_photos/1.jpg", "show_start.jpg"}));
    EXPECT_EQ(ReadFile(Output + "show.html"),
              HtmlPageText("Holiday", "show.swf", 64, 48, true, "show_start.jpg"));
    const QImage Start(QString::fromStdString(Output + "show_start.jpg"));
    EXPECT_EQ(Start.size(), QSize(64, 48));
    EXPECT_EQ(ReadFile(Output + "show.swf").substr(0, 3), "CWS");
    EXPECT_EQ(TIniFile(Environment.SettingsFile).ReadString("Options", "LastOutputFolder", ""), Output);
}

TEST_F(PublishOutputs, PageWithoutTheWebPlayerIsTheBareTemplate) {
    WriteSettings("WebPlayer=0\r\n");
    MakeStrip({{2}});
    Publisher().Publish();
    EXPECT_EQ(OutputFiles(),
              (std::vector<std::string>{"show.html", "show.swf", "show_photos", "show_photos/1.jpg"}));
    EXPECT_EQ(Lines(ReadFile(Output + "show.html")).size(), 43u);
}

TEST_F(PublishOutputs, ExecutableReplacesTheMovie) {
    WriteSettings();
    MakeStrip({{2}});
    WriteFile(Environment.ProjectorFile(), "projector bytes");
    const TPublishResult R = Publisher(ptExe).Publish();
    // The photos beside it, as a page keeps them.
    EXPECT_EQ(R.Files, (std::vector<std::string>{Output + "show.exe", Output + "show_photos/"}));
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"show.exe", "show_photos", "show_photos/1.jpg"}));
    const std::string Exe = ReadFile(Output + "show.exe");
    ASSERT_GT(Exe.size(), 15u + 8u);
    const uint32_t M = Exe.size() - 15 - 8;
    EXPECT_EQ(Exe.substr(0, 18), "projector bytesCWS");
    const std::string Size{static_cast<char>(M & 0xFF), static_cast<char>(M >> 8 & 0xFF),
                           static_cast<char>(M >> 16 & 0xFF), static_cast<char>(M >> 24)};
    EXPECT_EQ(Exe.substr(Exe.size() - 8), std::string("\x56\x34\x12\xFA", 4) + Size);
}

// Each case breaks one thing; the run must fail with a message naming it and leave the folder as it was.
struct TFailureCase {
    const char* Name;
    uint8_t Type;
    std::function<void(TPublishFixture&, TSlideshowOptions&)> Break;
    const char* Message;  // a part of the error's text
};

void PrintTo(const TFailureCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class PublishFailures : public TPublishFixture, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(PublishFailures, ClearErrorAndNoPartialFile) {
    WriteSettings();
    MakeStrip({{2}, {2, "fade", 1}});
    TSlideshowOptions O = Options(GetParam().Type);
    GetParam().Break(*this, O);
    const auto Before = FolderContents(Output);
    TSlideshowPublisher P(Slides, Music, O, Environment);
    try {
        P.Publish();
        ADD_FAILURE() << "published";
    } catch (const ESWFError& E) {
        EXPECT_NE(std::string(E.what()).find(GetParam().Message), std::string::npos) << E.what();
    }
    // A target taken by a folder is part of the case; nothing else may appear, not even a temporary file, and
    // what was there keeps its bytes.
    EXPECT_EQ(FolderContents(Output), Before);
    EXPECT_FALSE(TIniFile(Environment.SettingsFile).ValueExists("Options", "LastOutputFolder"));
}

INSTANTIATE_TEST_SUITE_P(
    Publish, PublishFailures,
    ::testing::Values(
        TFailureCase{"EmptyShow", ptFlashAndHtml,
                     [](TPublishFixture& F, TSlideshowOptions&) {
                         F.MakeStrip({});
                         F.Slides.erase(F.Slides.begin());  // the placeholder alone
                     },
                     "This slideshow is empty. Please add some photos and try again"},
        TFailureCase{"OutputFolderIsAFile", ptFlashAndHtml,
                     [](TPublishFixture& F, TSlideshowOptions& O) {
                         WriteFile(F.Output + "file", "");
                         O.OutputFolder = F.Output + "file/";
                     },
                     "is not a folder"},
        TFailureCase{"OutputFolderMissing", ptFlashOnly,
                     [](TPublishFixture& F, TSlideshowOptions& O) { O.OutputFolder = F.Output + "nowhere/"; },
                     "does not exist"},
        TFailureCase{"OutputFolderReadOnly", ptFlashAndHtml,
                     [](TPublishFixture&, TSlideshowOptions& O) { O.OutputFolder = "/proc/"; },
                     "cannot be written"},
        TFailureCase{
            "MovieNameTakenByAFolder", ptFlashOnly,
            [](TPublishFixture& F, TSlideshowOptions&) { fs::create_directory(F.Output + "show.swf"); },
            "show.swf"},
        TFailureCase{"PageNameTakenByAFolder", ptFlashAndHtml,
                     [](TPublishFixture& F, TSlideshowOptions&) {
                         fs::create_directory(F.Output + "show.html");
                         // A page that fails after the movie was written: the older movie stays.
                         WriteFile(F.Output + "show.swf", "old movie");
                         F.WriteSettings("WebPlayer=0\r\n");
                     },
                     "show.html"},
        TFailureCase{"ProjectorMissing", ptExe, [](TPublishFixture&, TSlideshowOptions&) {},
                     "FlashPlayer.exe"},
        TFailureCase{
            "WebPlayerMissing", ptFlashAndHtml,
            [](TPublishFixture& F, TSlideshowOptions&) { fs::remove_all(F.Environment.WebPlayerFolder()); },
            "ruffle.js"},
        TFailureCase{
            "UnreadablePhoto", ptFlashOnly,
            [](TPublishFixture& F, TSlideshowOptions&) { WriteFile(F.Slides[2]->FileName, "no picture"); },
            ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The disk fills up in the middle of a run: the run fails with the reason, never says it succeeded, and the
// older movie, page, web player and text copy are there as they were, byte for byte, with nothing beside.
struct TFullDiskCase {
    const char* Name;
    bool WhileTheMovie;  // else while the web player is copied, after the movie was written
};

void PrintTo(const TFullDiskCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class PublishOnAFullDisk : public TPublishFixture, public ::testing::WithParamInterface<TFullDiskCase> {};

TEST_P(PublishOnAFullDisk, LeavesTheOlderFilesAsTheyWere) {
    TSmallDisk Disk(Output, 4 << 20);
    if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why() << "; the full-disk case needs a file system of its own";
    // A web player that fills the rest of the disk on its own while it is copied.
    WriteFile(Environment.WebPlayerFolder() + "0123.wasm", std::string(512 << 10, 'w'));
    WriteSettings();
    const auto Caption = [](const char* Text) {
        TTextData T;
        T.Text = Text;
        T.FontName = "DejaVu Sans";
        T.Left = T.Top = 4;
        return std::vector<TTextData>{T};
    };
    MakeStrip({{2, "", 0, "", Caption("old")}, {2, "fade", 1}});
    Publisher().Publish();
    ASSERT_EQ(OutputFiles().size(), 10u);  // with the photo folder and its two photos
    const size_t Movie = ReadFile(Output + "show.swf").size();

    // The next run draws other texts and writes another page, so every file it would put in place differs.
    MakeStrip({{3, "", 0, "", Caption("new")}, {3, "fade", 2}});
    Disk.Fill("other files", GetParam().WhileTheMovie ? Movie / 2 : Movie + (64 << 10));
    const auto Before = FolderContents(Output);
    const auto Work = FolderContents(Temp / "work");
    const std::string Settings = ReadFile(Environment.SettingsFile);
    std::vector<std::string> Said;
    TSlideshowOptions O = Options();
    O.Title = "Another day";
    TSlideshowPublisher P(Slides, Music, O, Environment,
                          [&](const std::string& Text, int) { Said.push_back(Text); });
    try {
        P.Publish();
        ADD_FAILURE() << "published on a full disk";
    } catch (const ESWFError& E) {
        const std::string Message = E.what();
        EXPECT_NE(Message.find("No space left on device"), std::string::npos) << Message;
        EXPECT_NE(Message.find("\"" + Output), std::string::npos) << "names the file: " << Message;
        EXPECT_EQ(Message.find(".tmp"), std::string::npos) << "never a temporary file: " << Message;
    }
    EXPECT_EQ(std::count(Said.begin(), Said.end(), publishtext::Generated), 0);
    EXPECT_EQ(FolderContents(Output), Before);
    EXPECT_EQ(FolderContents(Temp / "work"), Work);
    EXPECT_EQ(ReadFile(Environment.SettingsFile), Settings);
}

INSTANTIATE_TEST_SUITE_P(Publish, PublishOnAFullDisk,
                         ::testing::Values(TFullDiskCase{"WhileTheMovieIsWritten", true},
                                           TFullDiskCase{"WhileTheWebPlayerIsCopied", false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace

// With a start picture the page holds the stage: the picture over the object, the player's settings before
// its deferred script; without one (or without the web player) the page is the one of before.
TEST(HtmlPage, StartPictureGoesIntoTheStage) {
    EXPECT_EQ(StartPictureName("show.swf"), "show_start.jpg");
    EXPECT_EQ(StartPictureName("my.show"), "my_start.jpg");
    EXPECT_EQ(HtmlPageText("Holiday", "show.swf", 640, 480, false, "show_start.jpg"),
              HtmlPageText("Holiday", "show.swf", 640, 480, false));
    const std::string Text = HtmlPageText("Holiday", "a b.swf", 640, 480, true, "a b\"_start.jpg");
    const auto L = Lines(Text);
    const auto Find = [&](const std::string& Line) {
        return std::find(L.begin(), L.end(), Line) - L.begin();
    };
    const auto Stage = Find("\t<div id=\"pictavo-stage\">");
    ASSERT_LT(Stage, static_cast<long>(L.size()));
    EXPECT_EQ(L[Stage + 1], "\t<img id=\"pictavo-start\" src=\"a%20b%22_start.jpg\" alt=\"\" />");
    EXPECT_TRUE(L[Stage + 2].starts_with("\t<object ")) << L[Stage + 2];
    EXPECT_EQ(L[Find("\t</object>") + 1], "\t</div>");
    const auto Script = Find("<script src=\"ruffle/ruffle.js\" defer></script>");
    EXPECT_LT(Find("window.RufflePlayer.config = { autoplay: \"on\", splashScreen: false };"), Script);
    EXPECT_LT(Script, Find("<body bgcolor=\"#FFFFFF\">"));
    EXPECT_NE(Text.find("aspect-ratio: 640 / 480;"), std::string::npos);
    EXPECT_EQ(Text.find(WebPlayerScriptLine), std::string::npos) << "the player's line is deferred";
}
