// The photo list's thumbnails: the "images.pvt" cache byte for byte, where a picture goes in its thumbnail,
// and the loader filling the list of a folder, from the cache or by decoding, whatever the folder holds.
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Stream.h"
#include "UiTestSupport.h"
#include "explorer/FileExplorer.h"
#include "explorer/ThumbnailCache.h"
#include "explorer/ThumbnailLoader.h"
#include "explorer/ThumbnailMaker.h"

using namespace uitest;

namespace {

std::vector<TThumbnailRecord> Records(const std::string& Path) {
    std::vector<TThumbnailRecord> All;
    TThumbnailCacheReader Reader(Path);
    TThumbnailRecord R;
    while (Reader.Next(R)) All.push_back(R);
    return All;
}

std::vector<std::string> Names(const std::vector<TThumbnailRecord>& Records) {
    std::vector<std::string> N;
    for (const auto& R : Records) N.push_back(R.Name);
    return N;
}

// The cache is a plain run of records with no header, so the expected bytes below are the two
// accepted records back to back; the two refused calls leave no trace in the file.
TEST(ThumbnailCache, RecordsAreNameLengthNameSizeAndJpeg) {
    TSandbox Box;
    const std::string Path = Box.Bytes("images.pvt");
    {
        TThumbnailCacheWriter W(Path);
        ASSERT_TRUE(W.IsOpen());
        EXPECT_TRUE(W.Append("a.jpg", std::string("\xFF\xD8\xFF\xD9", 4)));
        EXPECT_FALSE(W.Append(std::string(256, 'n'), "x")) << "a name beyond 255 bytes gets no record";
        // An empty name is refused as well, so a length byte of zero never comes from the writer,
        // and the reader treats one as damage.
        EXPECT_FALSE(W.Append("", "x"));
        EXPECT_TRUE(W.Append("\xE9t\xE9.jpg", "JPEG"));  // not UTF-8: kept as the bytes it is
    }
    const QByteArray Bytes = Box.Read("images.pvt");
    // Each record is a length byte, the name, the picture's size in four bytes with the low byte
    // first, then the picture. "a.jpg" takes 1 + 5 + 4 + 4 = 14 bytes and the second record 1 + 7
    // + 4 + 4 = 16, making the 30 compared.
    EXPECT_EQ(Bytes, QByteArray("\x05"
                                "a.jpg"
                                "\x04\x00\x00\x00"
                                "\xFF\xD8\xFF\xD9"
                                "\x07"
                                "\xE9t\xE9.jpg"
                                "\x04\x00\x00\x00"
                                "JPEG",
                                5 + 1 + 4 + 4 + 8 + 4 + 4));
    // Reading back gives the names exactly as written, the one that is not UTF-8 byte for byte.
    EXPECT_EQ(Names(Records(Path)), (std::vector<std::string>{"a.jpg", "\xE9t\xE9.jpg"}));
}

TEST(ThumbnailCache, AnEmptyCacheIsDeletedOnClose) {
    TSandbox Box;
    // A writer closed with no record appended leaves no file behind, so a folder with nothing to
    // show gets no cache.
    TThumbnailCacheWriter(Box.Bytes("images.pvt")).Close();
    EXPECT_FALSE(QFile::exists(Box.Path("images.pvt")));
}

TEST(ThumbnailCache, DamagedRecordsAreRefusedBeforeAnythingIsAllocated) {
    TSandbox Box;
    struct TCase {
        const char* What;
        QByteArray Bytes;
    };
    const TCase Cases[] = {
        {"a name cut short", QByteArray("\x09"
                                        "abc",
                                        4)},
        {"a size cut short", QByteArray("\x01"
                                        "a"
                                        "\x10\x00",
                                        4)},
        {"a picture of 4 GB in a file of 10 bytes", QByteArray("\x01"
                                                               "a"
                                                               "\xFF\xFF\xFF\xFF"
                                                               "abcd",
                                                               10)},
        {"a picture longer than the rest", QByteArray("\x01"
                                                      "a"
                                                      "\x08\x00\x00\x00"
                                                      "abc",
                                                      9)},
        {"a name of no bytes", QByteArray("\x00\x01\x00\x00\x00"
                                          "x",
                                          6)},
    };
    // Every case overwrites the same file, and reading it must throw ESWFError. In the 10-byte
    // case the declared size of 0xFFFFFFFF has to be weighed against the bytes that remain before
    // any buffer is made for it.
    for (const TCase& C : Cases) {
        Box.Write("images.pvt", C.Bytes);
        EXPECT_THROW(Records(Box.Bytes("images.pvt")), ESWFError) << C.What;
    }
}

TEST(ThumbnailPicture, WidePicturesTakeTheFullWidthTallOnesTheFullHeight) {
    struct TCase {
        int W, H;
        QRect Expected;
    };
    const TCase Cases[] = {
        {640, 480, {6, 14, 68, 51}},                              // 480 * 68 / 640 = 51, (68 - 51) / 2 = 8
        {480, 640, {14, 6, 51, 68}}, {100, 100, {6, 6, 68, 68}},  // square: the full height
        {3000, 10, {6, 39, 68, 1}},                               // never thinner than a pixel
        {101, 100, {6, 6, 68, 67}},                               // 100 * 68 / 101 = 67, (68 - 67) / 2 = 0
    };
    // ThumbnailPictureRect fits the picture in a 68-pixel square set 6 pixels in from the edge of
    // the 80-pixel thumbnail. The long side takes all 68 and the short side is scaled and centred:
    // 3000 x 10 gives 10 * 68 / 3000 = 0, raised to 1, at 6 + (68 - 1) / 2 = 39.
    for (const TCase& C : Cases) EXPECT_EQ(ThumbnailPictureRect(C.W, C.H), C.Expected) << C.W << " x " << C.H;
    // Even an empty image gives a full 80 x 80 thumbnail.
    const QImage T = DrawThumbnail(QImage());
    EXPECT_EQ(T.size(), QSize(80, 80));
}

TEST(ThumbnailPicture, ListedFilesAreTheExtensionsOfPicturesAndMusicInAnyCase) {
    for (const char* Name : {"a.jpg", "B.JPEG", "c.Png", "d.tif", "e.wmf", "f.EMF", "g.mp3", "h.WAV", "i.pcx",
                             "j.flac", "k.OGG", "l.m4a", "n.webp", "o.WebP"})
        EXPECT_TRUE(IsListedFile(Name)) << Name;
    for (const char* Name : {"g.mp3", "h.WAV", "j.flac", "k.OGG", "l.m4a", "m.Opus"})
        EXPECT_TRUE(IsMusicFile(Name)) << Name;
    for (const char* Name : {"a.jpg", "c.mp4", "d.txt"}) EXPECT_FALSE(IsMusicFile(Name)) << Name;
    // Only the last extension counts: "b.jpg.bak" is refused, a bare "jpg" with no dot is no
    // extension, and the cache file itself is never listed.
    for (const char* Name : {"a.txt", "jpg", "b.jpg.bak", "c.mp4", "images.pvt", "webp"})
        EXPECT_FALSE(IsListedFile(Name)) << Name;
}

// A folder filled by the explorer, the way the window does it.
struct LoaderTest : ::testing::Test {
    TSandbox Box;
    std::unique_ptr<TFileExplorer> Explorer = std::make_unique<TFileExplorer>(QImage(":/none"));

    void TenJpegs(const QString& Folder) {
        // Hues 36 degrees apart make every one of the ten JPEGs differ.
        for (int i = 0; i < 10; ++i)
            Box.Picture(Folder + QString("/photo%1.jpg").arg(i), QColor::fromHsv(i * 36, 200, 200));
    }
    // Opens the folder and waits until its loader has ended; the names shown, in order.
    std::vector<std::string> Fill(const QString& Folder, bool* Rendered = nullptr) {
        // The spy is made before OpenFolder so that a fill ending during the call is still
        // counted.
        QSignalSpy Filled(Explorer.get(), &TFileExplorer::FolderFilled);
        Explorer->OpenFolder(Box.Path(Folder));
        TImagesLoader* Loader = Explorer->Loader();
        std::unique_ptr<QSignalSpy> Rendering;
        // The Rendering spy exists only when the explorer has a loader after OpenFolder; without
        // one, Rendered comes back false.
        if (Loader) Rendering = std::make_unique<QSignalSpy>(Loader, &TImagesLoader::Rendering);
        EXPECT_TRUE(WaitFor([&] { return Filled.count() > 0; }));
        if (Rendered) *Rendered = Rendering && Rendering->count() > 0;
        std::vector<std::string> Shown;
        // The names are read in the model's row order, so callers compare order as well as
        // content.
        for (int Row = 0; Row < Explorer->Model()->rowCount(); ++Row)
            Shown.push_back(Explorer->Model()->Name(Row));
        return Shown;
    }
};

TEST_F(LoaderTest, TenJpegsAreMadeOnceAndCachedThenComeFromTheCache) {
    TenJpegs("ten");
    bool Rendered = false;
    const auto First = Fill("ten", &Rendered);
    EXPECT_TRUE(Rendered);
    ASSERT_EQ(First.size(), 10u);
    EXPECT_EQ(First, Explorer->FileNames());
    const auto Cached = Records(Box.Bytes("ten/images.pvt"));
    // Records are appended as each thumbnail is made, so the cache's order matches the list's.
    EXPECT_EQ(Names(Cached), First) << "appended in the order they were made";
    EXPECT_EQ(Explorer->PhotoList()->currentIndex().row(), 0);
    const QByteArray CacheBefore = Box.Read("ten/images.pvt");

    // another folder, then back: the list fills from the cache and nothing is decoded or written
    Box.Picture("other/x.jpg", Qt::gray);
    Fill("other");
    const auto Again = Fill("ten", &Rendered);
    // Every file already has a record, so the loader renders nothing.
    EXPECT_FALSE(Rendered);
    EXPECT_EQ(Again, First);
    // Identical bytes show that nothing was appended or rewritten.
    EXPECT_EQ(Box.Read("ten/images.pvt"), CacheBefore);

    // a new file is made and appended; a deleted file's record stays but shows nothing
    Box.Picture("ten/new.jpg", Qt::white);
    QFile::remove(Box.Path("ten/photo3.jpg"));
    Fill("other");
    const auto Changed = Fill("ten", &Rendered);
    EXPECT_TRUE(Rendered);
    // Ten shown: photo3 is gone and new.jpg was added. The cache holds 11 records because photo3's
    // record stays and new.jpg's is appended.
    EXPECT_EQ(Changed.size(), 10u);
    EXPECT_EQ(Changed.back(), "new.jpg");
    EXPECT_EQ(Records(Box.Bytes("ten/images.pvt")).size(), 11u);
}

TEST_F(LoaderTest, ADamagedCacheIsDeletedAndTheFolderMadeAgain) {
    TenJpegs("ten");
    Fill("ten");
    const QByteArray Whole = Box.Read("ten/images.pvt");
    // Each cache is written while another folder is open, so reopening "ten" has to read it
    // afresh. The last one is well formed in layout but its picture cannot be decoded.
    const QByteArray Hostile[] = {
        Whole.left(Whole.size() - 7),  // truncated
        QByteArray(4000, '\x7f'),      // random bytes, lengths far beyond the file
        QByteArray("\x09photo0.jpg\xff\xff\xff\x7f", 15) + Whole,  // a 2 GB picture
        QByteArray("\x0aphoto0.jpg\x04\x00\x00\x00JUNK", 19),      // a picture that is no JPEG
    };
    for (const QByteArray& Cache : Hostile) {
        Fill("elsewhere");
        Box.Write("ten/images.pvt", Cache);
        bool Rendered = false;
        const auto Shown = Fill("ten", &Rendered);
        EXPECT_TRUE(Rendered);
        EXPECT_EQ(Shown.size(), 10u);
        // The rebuilt cache holds exactly the ten shown names in their order, so nothing of the
        // damaged file survives.
        EXPECT_EQ(Names(Records(Box.Bytes("ten/images.pvt"))), Shown) << "rebuilt whole";
    }
}

TEST_F(LoaderTest, SwitchingFoldersMidwayStopsTheOldJob) {
    // A hundred and twenty pictures of 2000 x 1500 keep the job running long enough to be cut off
    // by the folder change.
    for (int i = 0; i < 120; ++i) Box.Picture(QString("big/p%1.jpg").arg(i), Qt::darkGreen, {2000, 1500});
    Box.Picture("small/only.jpg", Qt::yellow);
    QSignalSpy Filled(Explorer.get(), &TFileExplorer::FolderFilled);
    Explorer->OpenFolder(Box.Path("big"));
    // This waits only for the first rows, not for FolderFilled, so the job is still midway.
    ASSERT_TRUE(WaitFor([&] { return Explorer->Model()->rowCount() > 0; }));
    // the window busy a moment: the old job's batches and its end are still queued as the folder changes
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto Shown = Fill("small");
    EXPECT_EQ(Shown, std::vector<std::string>{"only.jpg"});
    // the old job records no more once stopped; whatever it wrote is whole
    QTest::qWait(300);
    const auto Cached = Records(Box.Bytes("big/images.pvt"));
    // Fewer than 120 records shows the job ended early. Records not throwing shows the last record
    // it wrote is complete.
    EXPECT_LT(Cached.size(), 120u);
    // None of the old job's queued rows reach the model once "small" is open.
    EXPECT_EQ(Explorer->Model()->rowCount(), 1);
}

TEST_F(LoaderTest, BadFilesAreSkippedAndTheGoodOnesShown) {
    Box.Picture("bad/good1.jpg", Qt::red);
    QByteArray Cut = Box.Read("bad/good1.jpg");
    // Keeps only the first third of a valid JPEG.
    Box.Write("bad/damaged.jpg", Cut.left(Cut.size() / 3));
    Box.Write("bad/empty.png", {});
    Box.Write("bad/text.jpg", "this is no picture");
    // a valid PNG header announcing 30000 x 30000 pixels
    QImage Huge(1, 1, QImage::Format_RGB32);
    Huge.fill(Qt::blue);
    Huge.save(Box.Path("bad/huge.png"));
    QByteArray Png = Box.Read("bad/huge.png");
    // Width and height are each four bytes with the high byte first, at offsets 16 and 20 of the
    // PNG, inside the IHDR chunk.
    const char Size[8] = {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30};
    Png.replace(16, 8, QByteArray(Size, 8));
    // The chunk's CRC covers its four type bytes at offset 12 and its 13 data bytes, and is stored
    // high byte first at offset 29. The file stays a valid PNG whose only fault is its size.
    const uLong Crc =
        crc32(0, reinterpret_cast<const Bytef*>(Png.constData() + 12), 17);  // "IHDR" and its data
    for (int i = 0; i < 4; ++i) Png[29 + i] = static_cast<char>(Crc >> (24 - 8 * i));
    Box.Write("bad/huge.png", Png);
    Box.Picture("bad/good2.jpg", Qt::green);
    std::filesystem::copy_file(Box.Bytes("bad/good2.jpg"), Box.Bytes("bad/") + "caf\xE9.jpg");  // not UTF-8
    // A symbolic link that names itself can never be opened.
    std::filesystem::create_symlink("loop.jpg", Box.Bytes("bad/loop.jpg"));
    Box.Picture("bad/locked.jpg", Qt::gray);
    // Mode 0 makes the file unreadable to every user except the superuser.
    chmod(Box.Bytes("bad/locked.jpg").c_str(), 0);
    // A folder whose name has a picture extension must not be listed as a file.
    QDir().mkpath(Box.Path("bad/folder.jpg"));

    auto Shown = Fill("bad");
    // Sorting compares what is shown regardless of the list's order.
    std::sort(Shown.begin(), Shown.end());
    std::vector<std::string> Expected{"caf\xE9.jpg", "good1.jpg", "good2.jpg"};
    if (geteuid() == 0) Expected.push_back("locked.jpg");  // the superuser reads it all the same
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Shown, Expected);
    // One record for each file shown, and none for the files skipped.
    EXPECT_EQ(Records(Box.Bytes("bad/images.pvt")).size(), Expected.size());
    // the temporary folder's clean-up cannot name it
    std::filesystem::remove(Box.Bytes("bad/") + "caf\xE9.jpg");
}

TEST_F(LoaderTest, NamesAreOrderedAsAFileManagerOrdersThem) {
    for (const char* Name : {"photo10.jpg", "Photo2.jpg", "photo1.jpg", "beach.jpg", "Zoo.jpg"})
        Box.Picture(QString("order/") + Name, Qt::red);
    // The order ignores case and compares runs of digits as numbers: photo1, Photo2, photo10, with
    // Zoo after beach.
    EXPECT_EQ(Fill("order"),
              (std::vector<std::string>{"beach.jpg", "photo1.jpg", "Photo2.jpg", "photo10.jpg", "Zoo.jpg"}));
}

TEST_F(LoaderTest, MusicShowsTheMusicIconAndAnEmptyFolderLeavesNoCache) {
    // Files are listed by extension, not by content, so three bytes make a song, while notes.txt
    // is never shown.
    Box.Write("music/song.mp3", "ID3");
    Box.Write("music/notes.txt", "hello");
    // made first: a folder made after the tree has listed its parent is not in the tree until the tree hears
    // of it, and the tree's selection can move on to the folder beside it meanwhile
    QDir().mkpath(Box.Path("empty"));
    EXPECT_EQ(Fill("music"), std::vector<std::string>{"song.mp3"});
    EXPECT_TRUE(Fill("empty").empty());
    // An empty folder shows nothing and, since the cache writer deletes an empty cache, leaves no
    // file.
    EXPECT_FALSE(QFile::exists(Box.Path("empty/images.pvt")));
}

}  // namespace

namespace {

TEST_F(LoaderTest, DrawingsAreDrawnIntoTheirThumbnails) {
    const QString Corpus = QString(PICTAVO_CORPUS_DIR) + "/../metafiles/files/";
    QDir().mkpath(Box.Path("drawings"));
    for (const char* Name : {"libwmf_clipart_van.wmf", "emf2svg_burst_shape_world_transform.emf"})
        QFile::copy(Corpus + Name, Box.Path(QString("drawings/") + Name));
    // Sixty-four bytes of 0x01 make an EMF that cannot be drawn, and it must be left out of the
    // list.
    Box.Write("drawings/broken.emf", QByteArray(64, '\x01'));
    auto Shown = Fill("drawings");
    std::sort(Shown.begin(), Shown.end());
    EXPECT_EQ(Shown, (std::vector<std::string>{"emf2svg_burst_shape_world_transform.emf",
                                               "libwmf_clipart_van.wmf"}));
    // a drawing is drawn, not left blank: the burst is a light orange
    const QPixmap Burst =
        Explorer->Model()->data(Explorer->Model()->index(0), Qt::DecorationRole).value<QPixmap>();
    const QImage Picture = Burst.toImage();
    int Yellow = 0;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x) {
            const QColor C = Picture.pixelColor(x, y);
            // A pixel counts when it is bright red, fairly green and not very blue. More than 200
            // such pixels shows the drawing reached the thumbnail.
            Yellow += C.red() > 220 && C.green() > 160 && C.blue() < 150;
        }
    EXPECT_GT(Yellow, 200);
}

}  // namespace
