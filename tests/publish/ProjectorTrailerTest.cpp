/*
 * Finds and reads a movie appended to a projector executable, where the file ends in eight bytes:
 * four fixed bytes, then the movie's length as a little-endian 32-bit number. FindAppendedMovie
 * takes those last eight bytes and the file's size and gives the movie's offset and length or
 * nothing; ReadAppendedMovie does the same from a path; ReadMovieFrame reads the stage size from a
 * saved movie's header. The helpers build whole files in memory, and TTempFile writes them to disk
 * for the path-based reader.
 */
#include "AppendedMovie.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FlashMovie.h"
#include "Stream.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The length follows the fixed bytes lowest byte first, e.g. 300 gives 0x2C, 0x01, 0, 0.
TBytes Trailer(uint32_t Size) {
    return {
        0x56, 0x34, 0x12, 0xFA, uint8_t(Size), uint8_t(Size >> 8), uint8_t(Size >> 16), uint8_t(Size >> 24)};
}

TBytes Concat(std::initializer_list<TBytes> Parts) {
    TBytes All;
    for (const TBytes& P : Parts) All.insert(All.end(), P.begin(), P.end());
    return All;
}

// A movie as the builder saves it, compressed.
TBytes SavedMovie(int32_t Width, int32_t Height, bool Compressed) {
    TFlashMovie M(0, 0, Width, Height, 8.5f, true);
    M.SetVersion(8);
    // Chooses between the compressed and plain header forms that ReadMovieFrame must both read.
    M.SetCompressed(Compressed);
    M.ShowFrame();
    M.BuildBody();
    TMemoryStream Out;
    M.SaveToStream(Out);
    return TBytes(Out.Memory(), Out.Memory() + Out.Size());
}

class TTempFile {
  public:
    // The object's address makes the name unique, so several temporary files alive at once never
    // share a path; the unnamed stream closes at the end of the statement, so the file is complete
    // before Path is used.
    explicit TTempFile(const TBytes& Bytes)
        : Path_(std::filesystem::temp_directory_path() /
                ("projector-trailer-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".exe")) {
        std::ofstream(Path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    }
    // Runs even when an ASSERT leaves the test early, so no file is left behind.
    ~TTempFile() { std::filesystem::remove(Path_); }
    std::string Path() const { return Path_.string(); }

  private:
    std::filesystem::path Path_;
};

// Needs at least eight bytes, which every case in the table has; only the tail and the size are
// passed, as a reader would take them from the end of the file.
std::optional<TMoviePlace> Find(const TBytes& File) {
    uint8_t Last[8] = {};
    std::copy(File.end() - 8, File.end(), Last);
    return FindAppendedMovie(Last, File.size());
}

}  // namespace

// The expected offset is the file size minus the trailer minus the length, e.g. 1308 - 8 - 300 =
// 1000; a length of 301 exceeds the 300 bytes before the trailer, and lengths 0 and 7 are both
// refused.
TEST(ProjectorTrailer, PlaceOfTheMovieOrNothingForEveryTrailer) {
    const TBytes Projector(1000, 0xCC);
    const TBytes Movie(300, 0x11);
    struct TCase {
        const char* Name;
        TBytes File;
        std::optional<TMoviePlace> Expected;
    } Cases[] = {
        {"projector, movie, trailer", Concat({Projector, Movie, Trailer(300)}), TMoviePlace{1000, 300}},
        {"movie right at the start", Concat({Movie, Trailer(300)}), TMoviePlace{0, 300}},
        {"no trailer", Concat({Projector, Movie}), std::nullopt},
        {"magic with one byte changed",
         [&] {
             TBytes F = Concat({Projector, Movie, Trailer(300)});
             F[F.size() - 8] = 0x57;
             return F;
         }(),
         std::nullopt},
        {"size larger than the file", Concat({Movie, Trailer(301)}), std::nullopt},
        {"size of 4 GB", Concat({Projector, Trailer(0xFFFFFFFF)}), std::nullopt},
        {"empty movie", Concat({Projector, Trailer(0)}), std::nullopt},
        {"movie shorter than a header", Concat({Projector, Trailer(7)}), std::nullopt},
        {"only the trailer", Trailer(0), std::nullopt},
    };
    for (const TCase& C : Cases) EXPECT_EQ(Find(C.File), C.Expected) << C.Name;

    // A valid-looking trailer that claims one byte, in a file of five bytes, fewer than the
    // trailer itself.
    const uint8_t Short[8] = {0x56, 0x34, 0x12, 0xFA, 1, 0, 0, 0};
    EXPECT_EQ(FindAppendedMovie(Short, 5), std::nullopt) << "file shorter than its trailer";
}

TEST(ProjectorTrailer, ReadsTheAppendedMovieFromAFile) {
    const TBytes Movie = SavedMovie(320, 240, true);
    const TBytes Projector(5000, 0x7F);
    const TTempFile Exe(Concat({Projector, Movie, Trailer(static_cast<uint32_t>(Movie.size()))}));
    const std::optional<TBytes> Found = ReadAppendedMovie(Exe.Path());
    ASSERT_TRUE(Found);
    EXPECT_EQ(*Found, Movie);
    // Reading back the dimensions given to SavedMovie shows the whole movie was returned, not just
    // its length.
    EXPECT_EQ(ReadMovieFrame(*Found), (TMovieFrame{320, 240}));
}

TEST(ProjectorTrailer, FilesWithoutAUsableTrailerGiveNoMovie) {
    const TBytes Movie = SavedMovie(320, 240, true);
    const TBytes Full = Concat({TBytes(64, 0), Movie, Trailer(static_cast<uint32_t>(Movie.size()))});
    // An empty file, three bytes, the trailer cut by one byte, the trailer dropped entirely with
    // one more byte, and a length of 2^31 far beyond the file.
    for (const TBytes& File :
         {TBytes{}, TBytes{0x56, 0x34, 0x12}, TBytes(Full.begin(), Full.end() - 1),
          TBytes(Full.begin() + 1, Full.end() - 9), Concat({Movie, Trailer(1u << 31)})}) {
        const TTempFile Exe(File);
        EXPECT_EQ(ReadAppendedMovie(Exe.Path()), std::nullopt) << File.size() << " bytes";
    }
    // A file that cannot be opened throws, unlike a readable file without a movie, which gives
    // nothing.
    EXPECT_THROW(ReadAppendedMovie("/nonexistent/FlashPlayer.exe"), std::runtime_error);
}

TEST(ProjectorTrailer, StageSizeFromThePlainOrCompressedHeader) {
    EXPECT_EQ(ReadMovieFrame(SavedMovie(320, 240, true)), (TMovieFrame{320, 240}));
    EXPECT_EQ(ReadMovieFrame(SavedMovie(641, 479, false)), (TMovieFrame{641, 479}));
    // A stage without area gets the usual default size; an absurd one a size a screen can show.
    EXPECT_EQ(ReadMovieFrame(SavedMovie(0, 0, false)), TMovieFrame{});
    // The width of 100000 is clamped to 8192 while the height of 90 is kept.
    EXPECT_EQ(ReadMovieFrame(SavedMovie(100000, 90, true)), (TMovieFrame{8192, 90}));
}

// The movie comes from the end of a file anyone may have changed: every cut and every changed byte of its
// header is either read or refused with ESWFError.
TEST(ProjectorTrailer, DamagedMoviesAreRefusedWithoutACrash) {
    // Bytes that do not begin a movie header, then a signature with nothing after it.
    EXPECT_THROW(ReadMovieFrame(TBytes{'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0}), ESWFError);
    EXPECT_THROW(ReadMovieFrame(TBytes{'C', 'W', 'S'}), ESWFError);
    for (bool Compressed : {true, false}) {
        const TBytes Movie = SavedMovie(320, 240, Compressed);
        // Every prefix, including the empty one, must either read or throw ESWFError; any other
        // exception or a crash fails the test.
        for (size_t Cut = 0; Cut < Movie.size(); ++Cut) {
            try {
                ReadMovieFrame(TBytes(Movie.begin(), Movie.begin() + Cut));
            } catch (const ESWFError&) {
            }
        }
        // Each of the first 40 bytes, or all of a shorter movie, is set to 0, to 0xFF and to
        // itself XOR 0x5A; whatever frame is still read must keep a positive width and a height
        // within 8192.
        for (size_t At = 0; At < std::min<size_t>(Movie.size(), 40); ++At)
            for (uint8_t Value : {uint8_t{0}, uint8_t{0xFF}, uint8_t(Movie[At] ^ 0x5A)}) {
                TBytes Damaged = Movie;
                Damaged[At] = Value;
                try {
                    const TMovieFrame Frame = ReadMovieFrame(Damaged);
                    EXPECT_GT(Frame.Width, 0);
                    EXPECT_LE(Frame.Height, 8192);
                } catch (const ESWFError&) {
                }
            }
    }
}
