// The options dialog: what it shows of the files, the enabling rules, what "&Apply", "OK" and "Cancel" write
// and return, the refusals, and what the main window does with the result.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "ModalAnswers.h"
#include "MusicPlan.h"
#include "UiTestSupport.h"
#include "audio/MusicBeats.h"
#include "dialogs/OptionsForm.h"
#include "strip/SlideStrip.h"
#include "strip/TilePictures.h"

using namespace uitest;

namespace {

template <typename T>
T* Find(QWidget* Parent, const char* Name) {
    T* W = Parent->findChild<T*>(Name);
    EXPECT_NE(W, nullptr) << Name;
    return W;
}

// Types into a number edit as a user does: all selected, then the keys.
void Type(QSpinBox* Edit, const QString& Text) {
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
}

// The click goes through QTest, so the button's clicked signal fires as it would for a user. A
// missing button is recorded as a failure by Find.
void Click(QWidget* Dialog, const char* Button) {
    QTest::mouseClick(Find<QPushButton>(Dialog, Button), Qt::LeftButton);
}

// Presses a swatch and answers the colour dialog with Colour.
void ChooseColor(QWidget* Dialog, const char* Swatch, QColor Colour) {
    // The answer is registered before the swatch is clicked, because the click opens the colour
    // dialog and the answer must already be waiting for it.
    WhenShown<QColorDialog>(Dialog, [Colour](QColorDialog* Chooser) {
        Chooser->setCurrentColor(Colour);
        Chooser->accept();
    });
    // The swatch is found as a plain QWidget, so it only has to take a mouse click.
    QTest::mouseClick(Find<QWidget>(Dialog, Swatch), Qt::LeftButton);
}

// The window's settings file and an open project, whose file is where the options come from.
struct OptionsTest : TWindowFixture {
    TModalWatchdog Watchdog;
    QObject Scope;  // the answers of this test

    // Replaces the settings file with an "[Options]" header followed by the given lines, joined
    // with CRLF. An empty argument leaves only the header, so every option falls back to its
    // default.
    void WriteSettings(const QByteArray& Options) { Box.Write("pictavo.ini", "[Options]\r\n" + Options); }
    // Reads the file again on each call, so it shows what the dialog last wrote.
    TIniFile Settings() const { return TIniFile(Box.Bytes("pictavo.ini")); }
    // "(missing)" is returned only when the key is absent. This lets a test tell a key never
    // written from one written empty, as URLTarget is.
    std::string ReadOption(const std::string& File, const char* Key) const {
        return TIniFile(File).ReadString(settings::Options, Key, "(missing)");
    }
    // Saves the project through the Save dialog, so that it has a file.
    std::string SaveProject() {
        // The name is queued before SaveProject asks for it, so the Save dialog answers with
        // show.pvs.
        Dialogs.Files.push_back(Box.Path("show.pvs"));
        Form->SaveProject();
        // The project's file is returned for the tests that read options back from it, such as
        // ApplyThenCancel, which first checks that it is not empty.
        return Form->Project().ProjectFile();
    }
    // Runs the dialog on the window's project with Answer given once it shows; returns its result.
    int Edit(std::function<void(TOptionForm*)> Answer) {
        // The answer is registered before the dialog is built, since EditOptions does not return
        // until the dialog is closed.
        WhenShown<TOptionForm>(&Scope, std::move(Answer));
        // Parented to the window; a QPointer becomes null if the dialog is deleted elsewhere
        // first, and deleting null does nothing.
        QPointer<TOptionForm> Dialog = new TOptionForm(Form->Project(), Dialogs, Form.get());
        // The result the tests check: 0 when cancelled, 1 when confirmed, 2 when confirmed with a
        // change to the size, a colour or the quality.
        const int Result = Dialog->EditOptions();
        // Deleted here rather than left to the window, so each call to Edit starts from a new
        // dialog.
        delete Dialog;
        return Result;
    }
};

// Built directly and never shown, so the defaults can be read without any answer.
TEST_F(OptionsTest, OpensWithTheDefaultsOnGeneralWithApplyDisabled) {
    Open();
    TOptionForm Dialog(Form->Project(), Dialogs, Form.get());
    EXPECT_EQ(Dialog.windowTitle(), "Options");
    // The dialog's fixed size is compared exactly.
    EXPECT_EQ(Dialog.size(), QSize(433, 399));
    auto* Tabs = Find<QTabWidget>(&Dialog, "tabs");
    EXPECT_EQ(Tabs->currentIndex(), 0);
    // The trailing blank in "General " is part of the expected tab text.
    EXPECT_EQ(Tabs->tabText(0), "General ");
    EXPECT_EQ(Tabs->tabText(1), "Advanced");
    EXPECT_FALSE(Find<QPushButton>(&Dialog, "btnApply")->isEnabled());
    const std::pair<const char*, int> Numbers[] = {{"edtWidth", 640},       {"edtHeight", 480},
                                                   {"edtFrameRate", 25},    {"edtImageQuality", 85},
                                                   {"edtSlideDuration", 2}, {"edtTransDuration", 2}};
    for (const auto& [Name, Value] : Numbers)
        EXPECT_EQ(Find<QSpinBox>(&Dialog, Name)->value(), Value) << Name;
    // Colours are compared as numbers. 0xCCCCCC and 0xFFFFFF read the same in either byte order.
    const std::pair<const char*, uint32_t> Colours[] = {{"shpBackgroundColor", 0},
                                                        {"shpColor1", 0xCCCCCC},
                                                        {"shpColor2", 0xFFFFFF},
                                                        {"shpFaceColor", 0},
                                                        {"shpPreloaderColor", 0}};
    for (const auto& [Name, Value] : Colours)
        EXPECT_EQ(Find<TColorSwatch>(&Dialog, Name)->Color(), Value) << Name;
    EXPECT_TRUE(Find<QCheckBox>(&Dialog, "chkIsLoop")->isChecked());
    EXPECT_EQ(Find<QComboBox>(&Dialog, "cbxURLTarget")->currentText(), "_blank");
    EXPECT_TRUE(Find<QRadioButton>(&Dialog, "rbtAlwaysShow")->isChecked());
    EXPECT_FALSE(Find<QGroupBox>(&Dialog, "chkNavigation")->isChecked());
    EXPECT_FALSE(Find<QGroupBox>(&Dialog, "chkPreloader")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(&Dialog, "chkExtFile")->isChecked());
}

// Each value is pulled into its control's range: Width 3000 becomes 1920, FrameRate 0 becomes 1,
// ImageQuality 20 becomes 50 and SlideDuration 20 becomes 10. "_new" is none of the combo's items,
// so no item is selected (-1), and AlwaysShow=0 checks rbtPopUp.
TEST_F(OptionsTest, ValuesReadAreClampedAndAnUnknownTargetSelectsNothing) {
    WriteSettings(
        "Width=3000\r\nFrameRate=0\r\nImageQuality=20\r\nSlideDuration=20\r\nURLTarget=_new\r\n"
        "Navigation=1\r\nAlwaysShow=0\r\nBackgroundColor=255\r\n");
    Open();
    TOptionForm Dialog(Form->Project(), Dialogs, Form.get());
    EXPECT_EQ(Find<QSpinBox>(&Dialog, "edtWidth")->value(), 1920);
    EXPECT_EQ(Find<QSpinBox>(&Dialog, "edtFrameRate")->value(), 1);
    EXPECT_EQ(Find<QSpinBox>(&Dialog, "edtImageQuality")->value(), 50);
    EXPECT_EQ(Find<QSpinBox>(&Dialog, "edtSlideDuration")->value(), 10);
    EXPECT_EQ(Find<QComboBox>(&Dialog, "cbxURLTarget")->currentIndex(), -1);
    EXPECT_TRUE(Find<QRadioButton>(&Dialog, "rbtPopUp")->isChecked());
    EXPECT_EQ(Find<TColorSwatch>(&Dialog, "shpBackgroundColor")->Color(), 255u);
    EXPECT_FALSE(Find<QPushButton>(&Dialog, "btnApply")->isEnabled()) << "reading is no change";
}

// The 3000 in the file is shown as 1920. Confirming it without a change gives 1, not 2, and writes
// 1920 back.
TEST_F(OptionsTest, Width3000IsConfirmedAs1920WithResult1) {
    WriteSettings("Width=3000\r\nURLTarget=_new\r\n");
    Open();
    EXPECT_EQ(Edit([](TOptionForm* D) { Click(D, "btnOK"); }), 1) << "1920 is also the width read";
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), "Width"), "1920");
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), "URLTarget"), "")
        << "a target none of the four is written empty";
}

// Which changes call for new working copies.
TEST_F(OptionsTest, OnlySizeColourAndQualityReturn2) {
    Open();
    // Each case is a change made inside the dialog before OK; the first is no change at all.
    const std::pair<const char*, std::function<void(TOptionForm*)>> Cases[] = {
        {"nothing", [](TOptionForm*) {}},
        {"frame rate", [](TOptionForm* D) { Type(Find<QSpinBox>(D, "edtFrameRate"), "12"); }},
        {"loop", [](TOptionForm* D) { Find<QCheckBox>(D, "chkIsLoop")->click(); }},
        {"width", [](TOptionForm* D) { Type(Find<QSpinBox>(D, "edtWidth"), "800"); }},
        {"height", [](TOptionForm* D) { Type(Find<QSpinBox>(D, "edtHeight"), "600"); }},
        {"quality", [](TOptionForm* D) { Type(Find<QSpinBox>(D, "edtImageQuality"), "60"); }},
        {"background", [](TOptionForm* D) { ChooseColor(D, "shpBackgroundColor", QColor(0, 0, 255)); }},
    };
    // The expected results line up with Cases by index: frame rate and loop give 1 like no change,
    // while width, height, quality and background give 2.
    const int Expected[] = {1, 1, 1, 2, 2, 2, 2};
    for (size_t i = 0; i < std::size(Cases); ++i) {
        // The settings are reset to the defaults before each case, so each change is measured from
        // 640 x 480 and quality 85.
        WriteSettings("");
        const int Result = Edit([&](TOptionForm* D) {
            Cases[i].second(D);
            Click(D, "btnOK");
        });
        EXPECT_EQ(Result, Expected[i]) << Cases[i].first;
    }
    // Left over from the last case: blue, chosen as QColor(0, 0, 255), is stored as 0xFF0000 =
    // 16711680, with blue in the highest byte.
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), "BackgroundColor"), std::to_string(0xFF0000))
        << "$00BBGGRR";
}

// Apply writes at once, and a later Cancel does not undo it.
TEST_F(OptionsTest, ApplyThenCancelWritesBothFilesAndReturns0) {
    Open();
    const std::string Project = SaveProject();
    ASSERT_FALSE(Project.empty());
    const int Result = Edit([](TOptionForm* D) {
        Type(Find<QSpinBox>(D, "edtWidth"), "800");
        // Typing the width enables Apply; pressing Apply writes the files and disables it again.
        EXPECT_TRUE(Find<QPushButton>(D, "btnApply")->isEnabled());
        Click(D, "btnApply");
        EXPECT_FALSE(Find<QPushButton>(D, "btnApply")->isEnabled());
        // RebuildNeeded stays true after Apply, because a width change was written.
        EXPECT_TRUE(D->RebuildNeeded());
        Click(D, "btnCancel");
    });
    // Cancel returns 0 even though Apply already wrote 800 into both files.
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(ReadOption(Project, "Width"), "800");
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), "Width"), "800");
}

// Confirming with no change still writes every option key, in the order TMovieOptions::Keys gives
// them.
TEST_F(OptionsTest, EveryKeyIsWrittenInOrderIntoTheProjectAndTheSettings) {
    Open();
    const std::string Project = SaveProject();
    // the settings file gets a key of its own between two options, which must stay where it is
    Form->Project().Settings().Update(
        [](TIniFile& Ini) { Ini.WriteString(settings::Options, "LastMusicPath", "/m/"); });
    // OK with nothing changed, so result 1.
    EXPECT_EQ(Edit([](TOptionForm* D) { Click(D, "btnOK"); }), 1);
    // The project file and the settings file are checked alike.
    for (const std::string& File : {Project, Box.Bytes("pictavo.ini")}) {
        std::vector<std::string> Keys;
        // Only keys listed in TMovieOptions::Keys are kept, so other keys such as LastMusicPath
        // drop out of the comparison. The remaining order must match Keys exactly.
        for (const std::string& K : TIniFile(File).ReadSection(settings::Options))
            if (std::find_if(TMovieOptions::Keys().begin(), TMovieOptions::Keys().end(),
                             [&](const char* O) { return K == O; }) != TMovieOptions::Keys().end())
                Keys.push_back(K);
        EXPECT_EQ(Keys, std::vector<std::string>(TMovieOptions::Keys().begin(), TMovieOptions::Keys().end()))
            << File;
    }
    // The settings file's own key keeps its value after the options are rewritten around it.
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), "LastMusicPath"), "/m/");
}

TEST_F(OptionsTest, GroupCheckBoxesEnableTheirControlsAndKeepTheirValues) {
    // Both groups start switched on, with ShowTime and ExtFile set, so the test can show that
    // switching a group off keeps the values inside it.
    WriteSettings("Navigation=1\r\nShowTime=1\r\nColor1=123\r\nPreloader=1\r\nExtFile=1\r\n");
    Open();
    const int Result = Edit([](TOptionForm* D) {
        const char* const NavigationControls[] = {
            "rbtAlwaysShow", "rbtPopUp",         "lblColor1",     "shpColor1",
            "lblColor2",     "shpColor2",        "lblFaceColor",  "shpFaceColor",
            "chkShowTime",   "chkVolumeControl", "chkVolumeMute", "chkScreenModeSwitcher",
            "chkFullScreen"};
        const char* const PreloaderControls[] = {"lblPreloaderColor", "shpPreloaderColor", "chkExtFile",
                                                 "edtPreloaderName", "btnPreloaderName"};
        // With Navigation=1, every control of the group starts enabled.
        for (const char* Name : NavigationControls) EXPECT_TRUE(Find<QWidget>(D, Name)->isEnabled()) << Name;
        // Unchecking the group box disables each control listed for it.
        Find<QGroupBox>(D, "chkNavigation")->setChecked(false);
        for (const char* Name : NavigationControls) EXPECT_FALSE(Find<QWidget>(D, Name)->isEnabled()) << Name;
        EXPECT_TRUE(Find<QPushButton>(D, "btnApply")->isEnabled());
        // Apply is pressed between the two groups so that it is off again. The later check then
        // shows that the preloader group's change alone enables it.
        Click(D, "btnApply");
        for (const char* Name : PreloaderControls) EXPECT_TRUE(Find<QWidget>(D, Name)->isEnabled()) << Name;
        Find<QGroupBox>(D, "chkPreloader")->setChecked(false);
        for (const char* Name : PreloaderControls) EXPECT_FALSE(Find<QWidget>(D, Name)->isEnabled()) << Name;
        EXPECT_TRUE(Find<QPushButton>(D, "btnApply")->isEnabled());
        EXPECT_TRUE(Find<QLabel>(D, "lblWidth")->isEnabled()) << "the groups' neighbours stay";
        Click(D, "btnOK");
    });
    // Result 1: only checkboxes changed, not the size, a colour or the quality.
    EXPECT_EQ(Result, 1);
    const TIniFile Ini = Settings();
    EXPECT_FALSE(Ini.ReadBool(settings::Options, "Navigation", true));
    EXPECT_TRUE(Ini.ReadBool(settings::Options, "ShowTime", false)) << "disabled, still written";
    EXPECT_EQ(Ini.ReadInteger(settings::Options, "Color1", 0), 123);
    EXPECT_FALSE(Ini.ReadBool(settings::Options, "Preloader", true));
    EXPECT_TRUE(Ini.ReadBool(settings::Options, "ExtFile", false));
}

// Built directly; Apply is read straight from the dialog without running it.
TEST_F(OptionsTest, ChangesEnableApplyButTheDurationsDoNot) {
    WriteSettings("Navigation=1\r\nPreloader=1\r\n");
    Open();
    TOptionForm Dialog(Form->Project(), Dialogs, Form.get());
    auto* Apply = Find<QPushButton>(&Dialog, "btnApply");
    // Both durations are typed before any other change, and Apply stays disabled.
    Type(Find<QSpinBox>(&Dialog, "edtSlideDuration"), "5");
    Type(Find<QSpinBox>(&Dialog, "edtTransDuration"), "7");
    EXPECT_FALSE(Apply->isEnabled());
    // One change for each kind of control: number, text, combo, radio, check, a text set in code
    // and a colour.
    const std::pair<const char*, std::function<void()>> Changes[] = {
        {"width", [&] { Type(Find<QSpinBox>(&Dialog, "edtWidth"), "700"); }},
        {"url", [&] { QTest::keyClicks(Find<QLineEdit>(&Dialog, "edtDefaultURL"), "x"); }},
        {"target", [&] { Find<QComboBox>(&Dialog, "cbxURLTarget")->setCurrentIndex(2); }},
        {"popup", [&] { Find<QRadioButton>(&Dialog, "rbtPopUp")->click(); }},
        {"mute", [&] { Find<QCheckBox>(&Dialog, "chkVolumeMute")->click(); }},
        {"preloader name", [&] { Find<QLineEdit>(&Dialog, "edtPreloaderName")->setText("a.swf"); }},
        {"colour", [&] { ChooseColor(&Dialog, "shpColor2", Qt::red); }},
    };
    for (const auto& [Name, Change] : Changes) {
        // Apply is switched off by hand before each change, so each change is shown to enable it
        // on its own.
        Apply->setEnabled(false);
        Change();
        EXPECT_TRUE(Apply->isEnabled()) << Name;
    }
}

TEST_F(OptionsTest, HeightsBelowOneAreRefusedAndNothingIsWritten) {
    Open();
    // The file's bytes are taken, or an empty array when there is no file, so the comparison works
    // whether or not opening the window created it.
    const QByteArray Before = QFile::exists(Box.Path("pictavo.ini")) ? Box.Read("pictavo.ini") : QByteArray();
    const int Result = Edit([&](TOptionForm* D) {
        // Three heights outside 1 to 8192 are tried in turn. Each must give exactly one message
        // and leave the dialog open.
        for (const char* Height : {"0", "-3", "9000"}) {
            Dialogs.Messages.clear();
            Type(Find<QSpinBox>(D, "edtHeight"), Height);
            Click(D, "btnOK");
            ASSERT_EQ(Dialogs.Messages.size(), 1u) << Height;
            EXPECT_EQ(Dialogs.Messages[0], "Please input a height from 1 to 8192.");
            EXPECT_TRUE(D->isVisible()) << "the dialog stays open";
            // Compared by the same rule as Before, so any file written by the refused OK would
            // show here.
            EXPECT_EQ(QFile::exists(Box.Path("pictavo.ini")) ? Box.Read("pictavo.ini") : QByteArray(), Before)
                << "nothing is written";
        }
        // A valid height is accepted. The result is 2 because the height changed from 480 to 600.
        Type(Find<QSpinBox>(D, "edtHeight"), "600");
        Click(D, "btnOK");
    });
    EXPECT_EQ(Result, 2);
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), "Height"), "600");
}

TEST_F(OptionsTest, ThePreloaderMustBeAFlashMovie) {
    Open();
    // Three files that differ only in their first four bytes, each followed by 20 zero bytes.
    // IsFlashMovie accepts the first two and refuses the third.
    Box.Write("intro.swf", QByteArray("FWS\x08", 4) + QByteArray(20, '\0'));
    Box.Write("packed.swf", QByteArray("CWS\x08", 4) + QByteArray(20, '\0'));
    Box.Write("picture.swf", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, '\0'));
    EXPECT_TRUE(IsFlashMovie(Box.Path("intro.swf")));
    EXPECT_TRUE(IsFlashMovie(Box.Path("packed.swf")));
    EXPECT_FALSE(IsFlashMovie(Box.Path("picture.swf")));
    // A file that does not exist is refused too.
    EXPECT_FALSE(IsFlashMovie(Box.Path("missing.swf")));

    const int Result = Edit([&](TOptionForm* D) {
        auto* Name = Find<QLineEdit>(D, "edtPreloaderName");
        // The group is switched on first, so the browse button is enabled.
        Find<QGroupBox>(D, "chkPreloader")->setChecked(true);
        // chosen with "...": a picture is turned away, a movie is taken and switched on
        Dialogs.Files.push_back(Box.Path("picture.swf"));
        // The picture's name is refused with one message that ends with its path, and the name
        // edit stays empty.
        Click(D, "btnPreloaderName");
        ASSERT_EQ(Dialogs.Messages.size(), 1u);
        EXPECT_TRUE(Dialogs.Messages[0].startsWith("The file below is not a Flash movie (SWF file)"));
        EXPECT_TRUE(Dialogs.Messages[0].endsWith(Box.Path("picture.swf")));
        EXPECT_TRUE(Name->text().isEmpty());
        Dialogs.Files.push_back(Box.Path("intro.swf"));
        Click(D, "btnPreloaderName");
        EXPECT_EQ(Name->text(), Box.Path("intro.swf"));
        // A movie taken through the browse button also checks chkExtFile.
        EXPECT_TRUE(Find<QCheckBox>(D, "chkExtFile")->isChecked());
        // typed: refused when saving
        Name->setText(Box.Path("picture.swf"));
        // A typed name is checked only at OK. The second message appears, the dialog turns to tab
        // 1 (Advanced) and stays open.
        Click(D, "btnOK");
        EXPECT_EQ(Dialogs.Messages.size(), 2u);
        EXPECT_EQ(Find<QTabWidget>(D, "tabs")->currentIndex(), 1);
        EXPECT_TRUE(D->isVisible());
        Name->setText(Box.Path("intro.swf"));
        Click(D, "btnOK");
    });
    // Once a movie is named, OK gives 1 and its path is written as PreloaderName.
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), "PreloaderName"), Box.Bytes("intro.swf"));
}

TEST_F(OptionsTest, AFileThatCannotBeWrittenIsReportedAndTheDialogStays) {
    Open();
    const int Result = Edit([&](TOptionForm* D) {
        // a folder where the settings file should be: it can be neither read nor replaced
        QFile::remove(Box.Path("pictavo.ini"));
        QDir().mkpath(Box.Path("pictavo.ini"));
        Click(D, "btnOK");
        ASSERT_EQ(Dialogs.Messages.size(), 1u);
        EXPECT_TRUE(Dialogs.Messages[0].contains("pictavo.ini")) << Dialogs.Messages[0].toStdString();
        EXPECT_TRUE(D->isVisible());
        // After the reported failure, Cancel still ends the dialog with 0.
        Click(D, "btnCancel");
    });
    EXPECT_EQ(Result, 0);
}

// ---- through the main window ----

TEST_F(OptionsTest, DurationsAreAppliedToAllAtOnceEvenWhenCancelled) {
    Open();
    // Two photos make the slide list photo, transition, photo. That is why indices 0 and 2 get the
    // slide duration below and index 1 gets the transition duration.
    AddPhotos({Box.Picture("a.jpg", Qt::red), Box.Picture("b.jpg", Qt::green)});
    WhenShown<TOptionForm>(&Scope, [](TOptionForm* D) {
        EXPECT_EQ(Find<QPushButton>(D, "btnApplyToAllPhotos")->text(), "Apply to all ph&otos");
        EXPECT_EQ(Find<QPushButton>(D, "btnApplyToAllTransitions")->text(), "Apply to all tran&sitions");
        Type(Find<QSpinBox>(D, "edtSlideDuration"), "7");
        Click(D, "btnApplyToAllPhotos");
        Type(Find<QSpinBox>(D, "edtTransDuration"), "4");
        Click(D, "btnApplyToAllTransitions");
        // The Apply-to-all buttons change the slides directly, so Apply stays disabled.
        EXPECT_FALSE(Find<QPushButton>(D, "btnApply")->isEnabled());
        Click(D, "btnCancel");
    });
    // The answer was registered above, because the menu command runs the dialog and returns only
    // after Cancel.
    Form->Command("mniOptions")->trigger();
    const auto& List = Form->Project().SlideList();
    EXPECT_EQ(List[0]->Duration, 7);
    EXPECT_EQ(List[2]->Duration, 7);
    EXPECT_EQ(List[1]->Duration, 4);
    // Although the dialog was cancelled, the changed durations mark the project as modified.
    EXPECT_TRUE(Form->Project().Modified());
}

TEST_F(OptionsTest, AProjectFileThatCannotBeReadIsReportedAndNoDialogShows) {
    Open();
    const QString Project = QString::fromStdString(SaveProject());
    // The saved project file is replaced by a folder, so the options cannot be read from it.
    ASSERT_TRUE(QFile::remove(Project));
    QDir().mkpath(Project);
    Form->Command("mniOptions")->trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].contains("show.pvs")) << Dialogs.Messages[0].toStdString();
    // No dialog was left open after the message.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A photo wider than the movie leaves bars of the background colour above and below it.
struct WorkingCopies : OptionsTest {
    // once the copies made again are there, as the strip shows them
    QImage Copy(int Index) {
        // CopiesMade is expected to report true before the working copy is loaded from the entry's
        // FileName.
        EXPECT_TRUE(CopiesMade());
        return QImage(QString::fromStdString(Form->Project().SlideList()[Index]->FileName));
    }
    // Runs the options from the window with a size typed and then the buttons clicked in order.
    void RunWithSize(const char* Width, const char* Height, std::vector<const char*> Buttons) {
        // The arguments are copied into the answer, which runs later, once RunOptions shows the
        // dialog.
        WhenShown<TOptionForm>(&Scope, [=](TOptionForm* D) {
            Type(Find<QSpinBox>(D, "edtWidth"), Width);
            Type(Find<QSpinBox>(D, "edtHeight"), Height);
            // The buttons are clicked in the given order, for example Apply then Cancel.
            for (const char* Button : Buttons) Click(D, Button);
        });
        Form->RunOptions();
    }
};

TEST_F(WorkingCopies, AColourChangeRebuildsThemAtTheNewColour) {
    Open();
    // A 400 x 100 photo on a 640 x 480 stage fills the width at 640 x 160. That leaves a bar 160
    // high above and below it, so (5, 5) lies in the top bar.
    AddPhotos({Box.Picture("wide.jpg", Qt::white, {400, 100})});
    ASSERT_EQ(Copy(0).size(), QSize(640, 480));
    EXPECT_LT(qGray(Copy(0).pixel(5, 5)), 20) << "black at first";
    const std::string File = Form->Project().SlideList()[0]->FileName;
    TTilePictures& Tiles = Form->Strip()->Pictures();
    // The tile picture is waited for before the change, so the later wait for blue proves that it
    // was read again.
    ASSERT_TRUE(WaitFor([&] { return !Tiles.Picture(File, {124, 86}).isNull(); }));

    WhenShown<TOptionForm>(&Scope, [](TOptionForm* D) {
        ChooseColor(D, "shpBackgroundColor", QColor(0, 0, 255));
        Click(D, "btnOK");
    });
    Form->Command("tbnOptions")->trigger();
    const QColor Corner = Copy(0).pixelColor(5, 5);
    EXPECT_GT(Corner.blue(), 230);
    // Blue above 230 with red and green under 30 in total means the bar took the new colour, not a
    // mix with the old black.
    EXPECT_LT(Corner.red() + Corner.green(), 30);
    EXPECT_EQ(Copy(0).size(), QSize(640, 480));
    EXPECT_FALSE(Form->Progress().Form() && Form->Progress().Form()->isVisible()) << "the progress is gone";
    // the tile reads its picture again
    ASSERT_TRUE(WaitFor([&] {
        const QImage Tile = Tiles.Picture(File, {124, 86});
        return !Tile.isNull() && QColor(Tile.pixel(1, 1)).blue() > 200;
    }));
}

TEST_F(WorkingCopies, AConfirmedSizeRefreshesAndRebuildsAndACancelDoesNothing) {
    Open();
    AddPhotos({Box.Picture("a.jpg", Qt::red)});
    // Cancel leaves both the width (640) and the copies (640 x 480) as they were.
    RunWithSize("800", "600", {"btnCancel"});
    EXPECT_EQ(Copy(0).size(), QSize(640, 480));
    EXPECT_EQ(Form->Project().Options().Width, 640);

    RunWithSize("800", "600", {"btnOK"});
    EXPECT_EQ(Form->Project().Options().Width, 800);
    EXPECT_EQ(Copy(0).size(), QSize(800, 600));
    // new photos get the new size too
    AddPhotos({Box.Picture("b.jpg", Qt::green)});
    // Index 2 is the new photo, after the transition at index 1.
    EXPECT_EQ(Copy(2).size(), QSize(800, 600));
}

// A text placed on a portrait photo at 640 x 480 (the photo 360 x 480 between bars) stays on its spot of the
// photo, at its size relative to it, when the stage becomes 1280 x 720 (the photo 540 x 720).
TEST_F(WorkingCopies, ANewStageSizeKeepsTextsOnTheirSpotOfThePhoto) {
    Open();
    // A 600 x 800 photo on 640 x 480 becomes 360 x 480 with bars of 140 on either side. Left 140 +
    // 90 is a quarter across the photo and Top 120 a quarter down.
    AddPhotos({Box.Picture("portrait.jpg", Qt::red, {600, 800})});
    TSlideImageData& Photo = Form->Project().Entry(0);
    TTextData Text;
    Text.Text = "face";
    Text.FontSize = 20;
    Text.Left = 140 + 90;  // a quarter across the photo, a quarter down
    Text.Top = 120;
    Photo.TextDataList = {Text};
    // Cleared so that the later Modified check shows the new positions marked the project.
    Form->Project().SetModified(false);

    RunWithSize("1280", "720", {"btnOK"});
    ASSERT_EQ(Copy(0).size(), QSize(1280, 720));
    ASSERT_EQ(Photo.TextDataList.size(), 1u);
    // At 1280 x 720 the photo is 540 x 720 with bars of 370. A quarter across is 370 + 135 and a
    // quarter down is 180, and the font grows by 720 / 480: 20 becomes 30.
    EXPECT_EQ(Photo.TextDataList[0].Left, 370 + 135);
    EXPECT_EQ(Photo.TextDataList[0].Top, 180);
    EXPECT_EQ(Photo.TextDataList[0].FontSize, 30);
    EXPECT_TRUE(Form->Project().Modified()) << "the places changed and must be saved";
    // on the photo, not on the bar beside it
    EXPECT_GT(QColor(Copy(0).pixel(Photo.TextDataList[0].Left, Photo.TextDataList[0].Top)).red(), 200);
    // x = 360 is left of 370, so it falls on the dark bar.
    EXPECT_LT(qGray(Copy(0).pixel(360, 180)), 20);
}

// "&Apply" writes the files, which publishing reads: the working copies must not stay at the old size when
// the dialog is then cancelled.
TEST_F(WorkingCopies, ApplyThenCancelStillBringsThemToTheWrittenSize) {
    Open();
    AddPhotos({Box.Picture("a.jpg", Qt::red)});
    // Apply writes 320 x 240 and Cancel follows. The copies must still reach 320 x 240.
    RunWithSize("320", "240", {"btnApply", "btnCancel"});
    EXPECT_EQ(Settings().ReadInteger(settings::Options, "Width", 0), 320);
    EXPECT_EQ(Copy(0).size(), QSize(320, 240));
}

// The dialog as a user sees it: every control inside the fixed client area, no caption cut short. With
// PICTAVO_UI_SHOTS set to a folder, both tabs are also saved there as PNG files to look at.
TEST_F(OptionsTest, TheMusicCrossfadeIsWrittenOnlyOnceTheUserChangesIt) {
    // An older project: it has options but no crossfade key.
    Box.Write("old.pvs", "[Options]\r\nWidth=640\r\n");
    Open();
    // Checks the crossfade the dialog shows, confirms with OK and returns the dialog's result.
    const auto Shown = [&](int Seconds) {
        return Edit([Seconds](TOptionForm* D) {
            EXPECT_EQ(Find<QSpinBox>(D, "edtMusicCrossfade")->value(), Seconds);
            Click(D, "btnOK");
        });
    };
    // a new project's songs crossfade by 2 s
    EXPECT_EQ(Shown(2), 1);
    // Confirming the unchanged default of a new project writes no crossfade key.
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), MusicCrossfadeKey), "(missing)");
    // an older project without the key shows its songs end to end, and stays so when confirmed
    Dialogs.Files.push_back(Box.Path("old.pvs"));
    // OpenProject takes the queued name of old.pvs.
    Form->OpenProject();
    ASSERT_EQ(Form->Project().ProjectFile(), Box.Bytes("old.pvs"));
    EXPECT_EQ(Shown(0), 1);
    EXPECT_EQ(ReadOption(Box.Bytes("old.pvs"), MusicCrossfadeKey), "(missing)");
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), MusicCrossfadeKey), "(missing)");
    // changed, it is written into the project and the settings
    EXPECT_EQ(Edit([](TOptionForm* D) {
                  // Typing a new crossfade enables Apply, unlike the durations.
                  Type(Find<QSpinBox>(D, "edtMusicCrossfade"), "4");
                  EXPECT_TRUE(Find<QPushButton>(D, "btnApply")->isEnabled());
                  Click(D, "btnOK");
              }),
              1);
    EXPECT_EQ(ReadOption(Box.Bytes("old.pvs"), MusicCrossfadeKey), "4");
    EXPECT_EQ(ReadOption(Box.Bytes("pictavo.ini"), MusicCrossfadeKey), "4");
    // Opened again, the dialog shows the 4 that was written.
    EXPECT_EQ(Shown(4), 1);
}

// The music line shows its songs' starts with the crossfade confirmed, and with one applied before Cancel.
TEST_F(OptionsTest, TheSongsStartsFollowTheCrossfade) {
    Open();
    // Each file measures as decodable, with an unknown length and no beats. The songs' lengths
    // therefore come from their captions.
    Form->Strip()->Beats().SetMeasure([](const std::string&) { return TSongBeats{true, 0, {}}; });
    for (const char* Name : {"a.mp3", "b.mp3"}) {
        Box.Write(Name, "ID3");
        Form->Project().AddMusic(Box.Bytes(Name));
    }
    // 03:05 is 185000 ms, the first song's length, on which the second song's start depends.
    Form->Project().Music(0).FileCaption = "03:05         a.mp3";
    Form->Project().Music(1).FileCaption = "02:00         b.mp3";
    Form->Strip()->Relayout();
    // -1 when the second song has no start.
    const auto SecondStart = [&] { return Form->Strip()->SongMarks(1).Start.value_or(-1); };
    // 185000 minus the 2000 ms crossfade gives 183000.
    EXPECT_EQ(SecondStart(), 183000) << "a new project's 2 s";
    const auto Crossfade = [&](const char* Seconds, std::vector<const char*> Buttons) {
        WhenShown<TOptionForm>(&Scope, [=](TOptionForm* D) {
            Type(Find<QSpinBox>(D, "edtMusicCrossfade"), Seconds);
            for (const char* Button : Buttons) Click(D, Button);
        });
        Form->RunOptions();
    };
    Crossfade("5", {"btnOK"});
    // With 5 s confirmed: 185000 - 5000 = 180000.
    EXPECT_EQ(SecondStart(), 180000);
    Crossfade("0", {"btnApply", "btnCancel"});
    // 0 applied before Cancel still counts, so the songs play end to end at 185000.
    EXPECT_EQ(SecondStart(), 185000);
}

TEST_F(OptionsTest, EveryControlFitsTheDialog) {
    // Both groups are switched on so that their controls are enabled while sizes are checked.
    WriteSettings("Navigation=1\r\nPreloader=1\r\nExtFile=1\r\nBackgroundColor=8421376\r\n");
    Open();
    TOptionForm Dialog(Form->Project(), Dialogs, Form.get());
    Dialog.show();
    auto* Tabs = Find<QTabWidget>(&Dialog, "tabs");
    for (int Tab = 0; Tab < 2; ++Tab) {
        Tabs->setCurrentIndex(Tab);
        // Events are processed so that the newly chosen tab's page is shown and laid out before
        // its widgets are checked.
        QCoreApplication::processEvents();
        for (QWidget* W : Dialog.findChildren<QWidget*>()) {
            // Hidden widgets, unnamed ones and Qt's own internal children ("qt_" names) are
            // skipped.
            if (!W->isVisible() || W->objectName().isEmpty() || W->objectName().startsWith("qt_")) continue;
            // The widget's rectangle in dialog coordinates, which must lie wholly inside the
            // dialog.
            const QRect Inside(W->mapTo(&Dialog, QPoint(0, 0)), W->size());
            EXPECT_TRUE(Dialog.rect().contains(Inside)) << W->objectName().toStdString();
            if (auto* L = qobject_cast<QLabel*>(W)) {
                EXPECT_GE(L->width(), L->sizeHint().width()) << L->text().toStdString();
            }
            if (auto* B = qobject_cast<QPushButton*>(W)) {
                // A push button must be at least its text's width without the '&' plus 8 pixels.
                // "Apply to all ph&otos" is measured as "Apply to all photos".
                const int Text = B->fontMetrics().horizontalAdvance(B->text().remove('&'));
                EXPECT_GE(B->width(), Text + 8) << B->text().toStdString();
            } else if (auto* C = qobject_cast<QAbstractButton*>(W)) {
                EXPECT_GE(C->width(), C->sizeHint().width()) << C->text().toStdString();
            }
        }
        const QString Shots = qEnvironmentVariable("PICTAVO_UI_SHOTS");
        // When the variable names a folder, each tab is saved there as options-0.png and
        // options-1.png.
        if (!Shots.isEmpty()) Dialog.grab().save(QString("%1/options-%2.png").arg(Shots).arg(Tab));
    }
}

}  // namespace
