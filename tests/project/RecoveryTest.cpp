// Recovery files: named after the project beside the settings, offered when no running program keeps them,
// and restored as the project they belong to, modified.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProjectFakes.h"
#include "Recovery.h"

using namespace projecttest;

namespace {

// Each test gets a recovery folder under Temp/config; the first test writes into it without
// creating it first, so Write must make the folder when it is missing.
struct TRecoveryTest : TProjectFixture {
    TRecoveryFolder Folder{Temp / "config"};
};

TEST_F(TRecoveryTest, NamedAfterTheProjectAndWrittenWithItsOwner) {
    // The name is the project file's own name plus ".recovery", whatever folder the project is in;
    // a project with no file yet (empty path) gets "untitled.pvs.recovery".
    EXPECT_EQ(Folder.PathFor("/home/ann/show.pvs"), Temp / "config/show.pvs.recovery");
    EXPECT_EQ(Folder.PathFor(""), Temp / "config/untitled.pvs.recovery");
    TProject& P = MakeProject();
    Add("a.jpg");
    const std::string Path = Folder.PathFor("/home/ann/show.pvs");
    // Content pairs the project's text with the project path it belongs to; the written file also
    // records the writer's pid, checked below against getpid().
    Folder.Write(Path, TRecoveryFolder::Content(P.ProjectContent(), "/home/ann/show.pvs"));
    const TIniFile Written(Path);
    EXPECT_EQ(Written.ReadString("Recovery", "ProjectFile", ""), "/home/ann/show.pvs");
    EXPECT_EQ(Written.ReadInteger("Recovery", "Pid", 0), getpid());
    EXPECT_EQ(Written.ReadString("Slide0", "OriginalFile", ""), Temp / "a.jpg");
    // nothing but the file itself is left beside it
    EXPECT_EQ(FolderContents(Temp / "config").size(), 1u);
}

TEST_F(TRecoveryTest, LeftBehindAreThoseOfEndedProgramsNewestFirst) {
    // The child exits at once and is reaped, so its pid names a program that is no longer running,
    // and files carrying it count as left behind.
    const pid_t Ended = fork();
    if (Ended == 0) _exit(0);
    waitpid(Ended, nullptr, 0);
    const auto WriteWith = [&](const std::string& Name, pid_t Pid, int Age) {
        std::filesystem::create_directories(Folder.Folder());
        WriteFile(Folder.Folder() + Name, "[Options]\r\n[Recovery]\r\nProjectFile=/p/" + Name +
                                              "\r\nPid=" + std::to_string(Pid) + "\r\nSaved=then\r\n");
        // Files are backdated by Age minutes so the expected order follows age: new (1 minute),
        // then mine (10), then old (30).
        std::filesystem::last_write_time(
            Folder.Folder() + Name,
            std::filesystem::file_time_type::clock::now() - std::chrono::minutes(Age));
    };
    WriteWith("old.pvs.recovery", Ended, 30);
    WriteWith("new.pvs.recovery", Ended, 1);
    // This carries the test's own pid yet is still listed below, so the current process is not
    // treated as a program keeping its recovery file.
    WriteWith("mine.pvs.recovery", getpid(), 10);  // a new window of this very program starting again
    // Neither this file nor pictavo.ini appears in the result, although pictavo.ini has a
    // [Recovery] section.
    WriteFile(Folder.Folder() + "plain.pvs.recovery", "[Options]\r\n");  // no recovery section: not ours
    WriteFile(Folder.Folder() + "pictavo.ini", "[Recovery]\r\n");
    std::vector<std::string> Names;
    for (const TRecoveryFile& F : Folder.LeftBehind())
        Names.push_back(FileNameOf(F.Path) + " " + F.ProjectFile);
    EXPECT_EQ(Names, (std::vector<std::string>{"new.pvs.recovery /p/new.pvs.recovery",
                                               "mine.pvs.recovery /p/mine.pvs.recovery",
                                               "old.pvs.recovery /p/old.pvs.recovery"}));
    TRecoveryFolder::Remove(Folder.Folder() + "new.pvs.recovery");
    EXPECT_EQ(Folder.LeftBehind().size(), 2u);
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(TRecoveryFolder(Temp / "none").LeftBehind().empty());
}

TEST_F(TRecoveryTest, RestoredAsTheProjectItBelongsToModified) {
    TProject& P = MakeProject();
    Add("a.jpg");
    Add("b.jpg", "Fade", 3);
    // Answers the save dialog, so the project becomes show.pvs; the slide c and the new title
    // added after saving exist only in the recovery file.
    Window.FileNameToChoose = Temp / "show.pvs";
    ASSERT_TRUE(P.SaveProject());
    Add("c.jpg", "Wipe", 4);
    P.Entry(0).Title = "changed";
    const std::string Path = Folder.PathFor(P.ProjectFile());
    Folder.Write(Path, TRecoveryFolder::Content(P.ProjectContent(), P.ProjectFile()));

    TFakeWindow Again;
    TProject Restored(Again, Pictures, TSettingsFile(SettingsFile), Temp / "program", Temp / "work");
    // The second argument is the project path to adopt, not the recovery file's own path.
    ASSERT_TRUE(Restored.RestoreRecovery(Path, Temp / "show.pvs"));
    EXPECT_EQ(Describe(Restored), "a (Fade:3) b (Wipe:4) c () #");
    EXPECT_EQ(Restored.Entry(0).Title, "changed");
    EXPECT_EQ(Restored.ProjectFile(), Temp / "show.pvs");
    EXPECT_TRUE(Restored.Modified());
    // saving writes the project, not the recovery file, and drops the recovery section
    ASSERT_TRUE(Restored.SaveProject());
    const TIniFile Saved(Temp / "show.pvs");
    // Three photos (a, b, c) and two transitions (Fade, Wipe) make 5 slides.
    EXPECT_EQ(Saved.ReadInteger("Options", "SlideCount", 0), 5);
    EXPECT_FALSE(Saved.SectionExists("Recovery"));

    // one never saved comes back untitled
    Folder.Write(Folder.PathFor(""), TRecoveryFolder::Content(P.ProjectContent(), ""));
    TProject Untitled(Again, Pictures, TSettingsFile(SettingsFile), Temp / "program", Temp / "work");
    ASSERT_TRUE(Untitled.RestoreRecovery(Folder.PathFor(""), ""));
    // P still holds a, b and c, so the untitled restore has 3 photos.
    EXPECT_EQ(Untitled.PhotoCount(), 3);
    EXPECT_EQ(Untitled.ProjectFile(), "");
    EXPECT_TRUE(Untitled.Modified());
}

TEST_F(TRecoveryTest, AFailedRestoreNeverLeavesTheRecoveryFileAsTheProject) {
    TProject& P = MakeProject();
    Add("a.jpg");
    const std::string Path = Folder.PathFor("");
    Folder.Write(Path, TRecoveryFolder::Content(P.ProjectContent(), ""));
    // The fake picture maker fails on a.jpg, so restoring throws ESWFError partway through.
    Pictures.FailingSource = Temp / "a.jpg";
    TFakeWindow Again;
    TProject Restored(Again, Pictures, TSettingsFile(SettingsFile), Temp / "program", Temp / "work");
    EXPECT_THROW(Restored.RestoreRecovery(Path, ""), ESWFError);
    // After the throw, the project name stays empty instead of pointing at the recovery file.
    EXPECT_EQ(Restored.ProjectFile(), "");
}

}  // namespace
