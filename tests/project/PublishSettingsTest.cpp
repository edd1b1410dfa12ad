// The Publish tab's choices kept in a project file: read back as written, each key only when set, and
// values a damaged or older file holds read as "none stored".
#include "PublishSettings.h"

#include <gtest/gtest.h>

namespace {

TPublishSettings TypeAndRate(int32_t Type, int32_t Rate) {
    TPublishSettings S;
    S.PublishType = Type;
    S.VideoFrameRate = Rate;
    return S;
}

TEST(PublishSettings, WrittenKeysReadBackAndUnsetOnesAreLeftOut) {
    TPublishSettings S;
    S.PublishType = 3;
    S.OutputFolder = "/home/me/out/";
    S.FlashFileName = "summer.mp4";
    S.HtmlFileName = "summer.html";
    S.VideoWidth = 1080;
    S.VideoHeight = 1920;
    S.VideoFrameRate = 60;
    // a copied settings file's own [Publish] does not survive
    TIniFile Ini = TIniFile::FromText("[Main]\r\nPublishType=0\r\n[Publish]\r\nTitle=stale\r\n");
    S.Write(Ini);
    EXPECT_EQ(TPublishSettings::Read(Ini), S);
    EXPECT_FALSE(Ini.ValueExists(TPublishSettings::Section, "Title"));

    // nothing chosen: the copied keys stay as they were, and there is no [Publish]
    TIniFile Old = TIniFile::FromText("[Main]\r\nPublishType=1\r\n[Options]\r\nWidth=640\r\n");
    const std::string Before = Old.Text();
    TPublishSettings().Write(Old);
    EXPECT_EQ(Old.Text(), Before);
}

TEST(PublishSettings, DamagedValuesReadAsNoneStored) {
    const struct {
        const char* Text;
        TPublishSettings Expected;
    } Cases[] = {
        {"", {}},
        {"[Main]\r\nPublishType=9\r\n", {}},
        {"[Main]\r\nPublishType=-2\r\n", {}},
        {"[Main]\r\nPublishType=two\r\n", {}},
        {"[Publish]\r\nVideoWidth=-1280\r\nVideoHeight=720\r\nVideoFrameRate=-5\r\n", {}},
        {"[Publish]\r\nVideoWidth=1280\r\n", {}},  // a width without its height
        {"[Main]\r\nPublishType=2\r\n[Publish]\r\nVideoFrameRate=30\r\n", TypeAndRate(2, 30)},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TPublishSettings::Read(TIniFile::FromText(C.Text)), C.Expected) << C.Text;
}

}  // namespace
