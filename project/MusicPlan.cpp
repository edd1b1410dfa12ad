#include "MusicPlan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "Settings.h"

namespace {

bool ParseInt(std::string_view Text, int64_t& Value) {
    if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return !Text.empty() && Error == std::errc() && End == Text.data() + Text.size();
}

std::string TrimBlanks(const std::string& Text) {
    const size_t First = Text.find_first_not_of(' ');
    if (First == std::string::npos) return "";
    return Text.substr(First, Text.find_last_not_of(' ') - First + 1);
}

}  // namespace

int32_t ParseMusicLength(const std::string& Text) {
    const size_t Colon = Text.find(':');
    if (Colon == std::string::npos) return 0;
    int64_t Minutes = 0, Seconds = 0;
    if (!ParseInt(std::string_view(Text).substr(0, Colon), Minutes) ||
        !ParseInt(std::string_view(Text).substr(Colon + 1), Seconds))
        return 0;
    // Whatever does not fit the script's 32-bit milliseconds is no length.
    if (std::abs(Minutes) > 35791 || std::abs(Seconds) > 2147483) return 0;
    const int64_t Ms = Minutes * 60000 + Seconds * 1000;
    return Ms > std::numeric_limits<int32_t>::max() || Ms < std::numeric_limits<int32_t>::min()
               ? 0
               : static_cast<int32_t>(Ms);
}

std::string MusicLengthOfCaption(const std::string& FileCaption) {
    const size_t Pair = FileCaption.find("  ");
    return TrimBlanks(FileCaption.substr(0, Pair == std::string::npos ? 1 : Pair + 2));
}

std::optional<int32_t> ReadMusicCrossfade(const TIniFile& Ini) {
    if (!Ini.ValueExists(settings::Options, MusicCrossfadeKey)) return std::nullopt;
    const std::string Text = Ini.ReadString(settings::Options, MusicCrossfadeKey, "");
    double Seconds = DefaultMusicCrossfade;
    // Not strtod: the window runs in the user's locale, where a decimal point may be a comma.
    double Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (!Text.empty() && Error == std::errc() && End == Text.data() + Text.size() && std::isfinite(Value))
        Seconds = Value;
    return static_cast<int32_t>(std::lround(std::clamp(Seconds, 0.0, MaxMusicCrossfade) * 1000));
}

std::vector<TMusicPlay> PlanMusic(const std::vector<TMusicSong>& Songs, std::optional<int32_t> Crossfade) {
    std::vector<TMusicPlay> Plays;
    int64_t Time = 0;
    for (size_t I = 0; I < Songs.size(); ++I) {
        const TMusicSong& S = Songs[I];
        if (S.Listed <= 0) continue;  // music without a length was never in the show
        TMusicPlay Play{I, Time, S.Listed, 0, 0};
        if (Crossfade) {
            // A song plays as long as it is; the overlap is at most half of either song.
            if (S.Exact > 0) Play.Length = S.Exact;
            if (!Plays.empty()) {
                TMusicPlay& Before = Plays.back();
                const int32_t Overlap = std::min({*Crossfade, Before.Length / 2, Play.Length / 2});
                Play.Start -= Overlap;
                Before.FadeOut = Overlap;
                Play.FadeIn = Overlap;
            } else {
                Play.FadeIn = std::min(*Crossfade, Play.Length / 2);
            }
        } else if (S.Exact > 0) {
            // The player stops a song at its listed length, or it ends by itself before.
            Play.Length = std::min(S.Listed, S.Exact);
        }
        Plays.push_back(Play);
        // The next song starts where this one's listed time ends, as older shows had it.
        Time = Play.Start + (Crossfade ? Play.Length : S.Listed);
    }
    return Plays;
}

void EndMusicWithShow(std::vector<TMusicPlay>& Plays, int64_t ShowEnd, int32_t Crossfade) {
    std::erase_if(Plays, [&](const TMusicPlay& P) { return P.Start >= ShowEnd; });
    for (TMusicPlay& P : Plays) {
        if (P.Start + P.Length <= ShowEnd) continue;
        P.Length = static_cast<int32_t>(ShowEnd - P.Start);
        P.FadeOut = std::clamp(Crossfade, 0, P.Length);
    }
}

int64_t MusicEnd(const std::vector<TMusicPlay>& Plays) {
    int64_t End = 0;
    for (const TMusicPlay& P : Plays) End = std::max(End, P.Start + P.Length);
    return End;
}

std::string ShowTimeText(int64_t Ms) {
    const int64_t Tenths = (std::max<int64_t>(0, Ms) + 50) / 100;
    char Text[32];
    std::snprintf(Text, sizeof Text, "%lld:%02lld.%lld", static_cast<long long>(Tenths / 600),
                  static_cast<long long>(Tenths / 10 % 60), static_cast<long long>(Tenths % 10));
    return Text;
}
