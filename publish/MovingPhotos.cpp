/*
 * Checks a photo slide's camera motion and turns it into the engine's record. MotionRecord needs
 * both frames to pass IsShownPart and needs the photo's place from PhotoArea. MotionCopyScale
 * sizes the photo's copy from the deepest zoom. TScratchFolder owns a private temporary folder for
 * its lifetime.
 */
#include "MovingPhotos.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "Stream.h"

namespace fs = std::filesystem;

bool IsShownPart(const TMotionFrame& F) {
    // Frames are in thousandths of the area: a side of 100 is a tenth of it, ten times enlarged.
    return F.Width == F.Height && F.Width >= 100 && F.Width <= 1000 && F.Left >= 0 && F.Top >= 0 &&
           F.Left + F.Width <= 1000 && F.Top + F.Height <= 1000;
}

double MotionCopyScale(const TMotion& Motion, int32_t Width, int32_t Height, double PhotoLimit) {
    if (!Motion.Moves || Width <= 0 || Height <= 0) return 1;
    // The smaller of the two sides is the deepest zoom; max with 1 keeps the division defined.
    const int32_t Deepest = std::max(1, std::min(Motion.Start.Width, Motion.End.Width));
    const double Wanted = std::min({1000.0 / Deepest, 2.0, PhotoLimit});
    // Steps of 1 / gcd keep both sides whole: Width / gcd and Height / gcd are.
    const int64_t Step = std::gcd(Width, Height);
    // Width 800, Height 600: Step 200; a Wanted of 1.5 gives 300 steps, scale 1.5, a copy of 1200
    // x 900; a Wanted of 1.004 gives 200 steps, so 1.
    const auto Steps = static_cast<int64_t>(std::floor(Wanted * static_cast<double>(Step) + 1e-9));
    return Steps > Step ? static_cast<double>(Steps) / static_cast<double>(Step) : 1;
}

TPictureRect PhotoArea(TPictureTool& Tool, const TSlideImageData& Photo, int32_t Width, int32_t Height) {
    std::error_code Error;
    if (Photo.OriginalFile.empty() || !fs::is_regular_file(Photo.OriginalFile, Error))
        return {0, 0, Width, Height};
    return Tool.PictureArea(Photo.OriginalFile, Width, Height, Photo.RotateAngle);
}

std::optional<TSSMotion> MotionRecord(const TMotion& Motion, const TPictureRect& Area) {
    if (!Motion.Moves || !IsShownPart(Motion.Start) || !IsShownPart(Motion.End) || Area.Width <= 0 ||
        Area.Height <= 0)
        return std::nullopt;
    TSSMotion M;
    M.Area = {Area.Left, Area.Top, Area.Width, Area.Height};
    M.From = {Motion.Start.Left, Motion.Start.Top, Motion.Start.Width, Motion.Start.Height};
    M.To = {Motion.End.Left, Motion.End.Top, Motion.End.Width, Motion.End.Height};
    M.Ease = Motion.Easing == TMotionEasing::EaseInOut ? 1 : 0;
    return M;
}

TScratchFolder::TScratchFolder(const std::string& Prefix) {
    std::string Template = (fs::temp_directory_path() / (Prefix + "-XXXXXX")).string();
    // mkdtemp fills in the six X's in place, so Template then names the folder made.
    if (!mkdtemp(Template.data())) throw ESWFError("Create directory error!\r\n\r\n\"" + Template + "\"");
    Path_ = Template + "/";
}

TScratchFolder::~TScratchFolder() {
    std::error_code Ignored;
    // Errors are ignored so the destructor never raises.
    fs::remove_all(Path_, Ignored);
}
