// Every picture kind this machine's libvips reads comes in the same way: listed by the explorer, offered by
// the Add Photos dialog, drawn as a thumbnail and added as a slide.
// libvips (through glib) comes before Qt, whose "signals" keyword would clash with it
#include <vips/vips.h>

#include "PictureFiles.h"
#include "UiTestSupport.h"
#include "explorer/ThumbnailMaker.h"

using namespace uitest;

namespace {

// A small picture in the kind its extension names, written by libvips; false when it has no saver for it.
bool WritePicture(const QString& Path) {
    ReadablePictureKinds();  // starts libvips
    std::vector<unsigned char> Pixels(48 * 32 * 3);
    for (size_t i = 0; i < Pixels.size(); ++i) Pixels[i] = static_cast<unsigned char>(i * 7);
    VipsImage* Image =
        vips_image_new_from_memory_copy(Pixels.data(), Pixels.size(), 48, 32, 3, VIPS_FORMAT_UCHAR);
    const bool Written =
        Image && vips_image_write_to_file(Image, QFile::encodeName(Path).constData(), nullptr) == 0;
    if (Image) g_object_unref(Image);
    vips_error_clear();
    return Written;
}

struct PictureKindsTest : TWindowFixture {};

// HEIC shares AVIF's loader; writing one leaks inside its encoder (x265), so AVIF stands for both here.
TEST_F(PictureKindsTest, EveryKindThatCanBeReadIsListedOfferedDrawnAndAdded) {
    const struct {
        const char* Name;
        bool Required;  // the kinds every machine we ship for reads
    } Cases[] = {{"a.jpg", true},      {"b.PNG", true},   {"c.webp", true}, {"d.tif", true}, {"e.gif", true},
                 {"f [1].bmp", false}, {"g.avif", false}, {"i.jxl", false}, {"j.ppm", true}};
    Open();
    QStringList Added;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Path = Box.Path(C.Name);
        if (!WritePicture(Path)) {
            EXPECT_FALSE(C.Required) << "no fixture";
            continue;
        }
        const std::string Bytes = QFile::encodeName(Path).toStdString();
        EXPECT_TRUE(IsListedFile(Bytes));
        EXPECT_FALSE(LoadThumbnailPicture(Bytes).isNull());
        Added << Path;
    }
    EXPECT_GE(Added.size(), 7);
    AddPhotos(Added);
    EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().toStdString();
    EXPECT_EQ(Form->Project().PhotoCount(), Added.size());
    // the dialog offers each of them, in lower and upper case, among all pictures and as a kind of its own
    const QString All = Dialogs.LastFilter.section(";;", 0, 0);
    EXPECT_TRUE(All.startsWith("All ("));
    for (const QString& Path : Added) {
        const QString Pattern = "*." + QFileInfo(Path).suffix().toLower();
        EXPECT_TRUE(All.contains(Pattern + " ") && All.contains(Pattern.toUpper())) << Pattern.toStdString();
        EXPECT_GE(Dialogs.LastFilter.count(Pattern + " "), 2) << Pattern.toStdString();
    }
    EXPECT_TRUE(Dialogs.LastFilter.contains("WebP File (*.webp *.WEBP)"));
}

}  // namespace
