// The help that comes with the application: the Help menu opens its pages, and every link and picture of them
// leads somewhere (no broken link, no missing picture, no anchor that is not there).
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTextBrowser>

#include "AppInfo.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// The help pages sit in a "help/" folder under the build's program folder; every page, link and
// picture path below is built on this string, so it must end with a slash.
QString HelpFolder() {
    return QString::fromStdString(ProgramFolderOfBuild()) + "help/";
}

// Gives an empty string when the file cannot be opened, so a missing page shows up as missing
// links or ids rather than as an exception.
QString ReadText(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

struct HelpTest : TWindowFixture {};

TEST_F(HelpTest, TheHelpMenuOpensItsPages) {
    // the pages open as the desktop opens a file; here a text browser stands in for it
    QTextBrowser Browser;
    // While this handler is set, QDesktopServices::openUrl hands every file URL to the browser's
    // setSource slot, so the page the command opens can be read back from Browser.source().
    QDesktopServices::setUrlHandler("file", &Browser, "setSource");
    TMainForm& F = Open();
    const struct {
        const char* Command;
        const char* Page;
    } Cases[] = {{"mniHelp", appinfo::HelpFile},
                 {"tbnHelp", appinfo::HelpFile},
                 {"mniFaq", appinfo::FaqFile},
                 {"mniLicense", appinfo::LicenseFile}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Command);
        // Clearing first means a page left from the previous command cannot make this case pass.
        Browser.clear();
        F.Command(C.Command)->trigger();
        // cleanPath on both sides removes doubled separators and "." or ".." parts, so the two
        // paths compare equal when they name the same file.
        const QString Expected = QDir::cleanPath(QString::fromStdString(ProgramFolderOfBuild()) + C.Page);
        EXPECT_EQ(QDir::cleanPath(Browser.source().toLocalFile()), Expected);
        EXPECT_TRUE(QFileInfo(Expected).isFile());
        EXPECT_FALSE(Browser.toPlainText().isEmpty()) << "the page has a text";
    }
    // Removing the handler lets later tests in the same process open file URLs on the desktop
    // again.
    QDesktopServices::unsetUrlHandler("file");
}

// A desktop that opens nothing: the window says so, with the path or the address to copy.
TEST_F(HelpTest, WhatTheDesktopCannotOpenIsToldWithItsPlace) {
    TMainFormEnvironment E = Environment();
    std::vector<QUrl> Asked;
    // Every URL is recorded and refused, so each command takes its failure path and reports
    // through Dialogs.Messages.
    E.OpenUrl = [&](const QUrl& Url) {
        Asked.push_back(Url);
        return false;
    };
    Form = std::make_unique<TMainForm>(E);
    Form->show();
    ASSERT_TRUE(WaitFor([&] { return Form->WasShown(); }));
    const struct {
        const char* Command;
        QString Place;
    } Cases[] = {{"mniHelp", QString::fromStdString(ProgramFolderOfBuild()) + appinfo::HelpFile},
                 {"mniHomePage", appinfo::HomePage}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Command);
        Dialogs.Messages.clear();
        Form->Command(C.Command)->trigger();
        ASSERT_EQ(Dialogs.Messages.size(), 1u);
        // The place comes last, after a blank line, so the user can copy it out of the message.
        EXPECT_TRUE(Dialogs.Messages[0].endsWith("\n\n" + C.Place)) << Dialogs.Messages[0].toStdString();
    }
    EXPECT_EQ(Asked.size(), 2u);
}

TEST_F(HelpTest, EveryLinkAndPictureOfThePagesResolves) {
    const QStringList Pages = QDir(HelpFolder()).entryList({"*.html"}, QDir::Files);
    ASSERT_GE(Pages.size(), 3);
    // Group 1 tells a link (href) from a picture (src); group 2 is the target between the quotes.
    const QRegularExpression Reference(R"re(\b(href|src)="([^"]*)")re");
    const QRegularExpression Id(R"re(\bid="([^"]*)")re");
    int Links = 0, Pictures = 0;
    for (const QString& Page : Pages) {
        const QString Text = ReadText(HelpFolder() + Page);
        for (auto It = Reference.globalMatch(Text); It.hasNext();) {
            const auto M = It.next();
            const QString Target = M.captured(2);
            SCOPED_TRACE((Page + ": " + Target).toStdString());
            // Web and mail addresses are not followed; every other target must be a relative path
            // inside the help folder.
            if (Target.startsWith("http://") || Target.startsWith("https://") || Target.startsWith("mailto:"))
                continue;
            ASSERT_FALSE(Target.isEmpty());
            EXPECT_FALSE(Target.contains(':') || Target.startsWith('/')) << "links stay inside the help";
            // "faq.html#save" gives File "faq.html" and Anchor "save"; "#top" gives an empty File,
            // which stands for the page itself.
            const QString File = Target.section('#', 0, 0);
            const QString Anchor = Target.section('#', 1);
            const QString Path = HelpFolder() + (File.isEmpty() ? Page : File);
            ASSERT_TRUE(QFileInfo(Path).isFile()) << "missing " << Path.toStdString();
            if (M.captured(1) == "src") {
                ++Pictures;
                const QImage Picture(Path);
                EXPECT_FALSE(Picture.isNull()) << "a picture that does not load";
                EXPECT_GE(Picture.width(), 300) << "a picture of the window is large enough to read";
            } else {
                ++Links;
            }
            if (!Anchor.isEmpty()) {
                QStringList Ids;
                // The target file is read again for each anchor, and every id attribute in it is
                // collected.
                for (auto I = Id.globalMatch(ReadText(Path)); I.hasNext();) Ids << I.next().captured(1);
                EXPECT_TRUE(Ids.contains(Anchor)) << "no id \"" << Anchor.toStdString() << "\"";
            }
        }
    }
    // Lower bounds on both counts make the test fail if the pages cannot be read or the regular
    // expression stops matching.
    EXPECT_GT(Links, 20);
    EXPECT_GE(Pictures, 5) << "the help shows the window";
}

// The help names the window's buttons as they read.
TEST_F(HelpTest, TheHelpNamesTheButtonsAsTheyRead) {
    const QString Text = ReadText(HelpFolder() + "index.html");
    for (const char* Caption : {"Apply to all photos", "Apply to all transitions"})
        EXPECT_TRUE(Text.contains(Caption)) << Caption;
    // The misspelled word must not appear anywhere on the page.
    EXPECT_FALSE(Text.contains("transitons"));
}

}  // namespace
