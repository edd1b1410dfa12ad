/*
 * A two-pane browser: a places toolbar and a folders-only tree on the left, and an icon list of
 * pictures on the right. Choosing a folder anywhere ends in StartLoader. It replaces the running
 * TImagesLoader, empties the list model and fills it as the loader reports names and images.
 * Folder strings carry one trailing slash so they compare equal with Folder(). PendingTreePath_
 * holds a path the tree still has to select while the file system model reads folders in the
 * background.
 */
#include "FileExplorer.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "PhotoListView.h"
#include "ThumbnailLoader.h"
#include "ThumbnailMaker.h"

namespace {

// The folders a user keeps at hand: home, then the XDG desktop, pictures, documents and music folders.
struct TPlace {
    QStandardPaths::StandardLocation Location;
    const char* Caption;
    const char* Icon;
};
constexpr TPlace Places[] = {
    {QStandardPaths::HomeLocation, "Home", "user-home"},
    {QStandardPaths::DesktopLocation, "Desktop", "user-desktop"},
    {QStandardPaths::PicturesLocation, "Pictures", "folder-pictures"},
    {QStandardPaths::DocumentsLocation, "Documents", "folder-documents"},
    {QStandardPaths::MusicLocation, "Music", "folder-music"},
};

std::string WithSlash(const QString& Folder) {
    std::string F = QFile::encodeName(QDir::cleanPath(Folder)).toStdString();
    // cleanPath drops a trailing slash, so exactly one is added back. Both /home/u/Pics/ and
    // /home/u/Pics give /home/u/Pics/, and / stays /.
    if (F.empty() || F.back() != '/') F += '/';
    return F;
}

}  // namespace

TFileExplorer::TFileExplorer(QImage MusicIcon, QWidget* Parent)
    : QWidget(Parent), MusicIcon_(std::move(MusicIcon)) {
    auto* Places_ = new QToolBar(this);
    Places_->setObjectName("places");
    Places_->setIconSize({16, 16});
    Places_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const TPlace& P : Places) {
        const QString Path = QStandardPaths::writableLocation(P.Location);
        // Places missing on this system get no button.
        if (Path.isEmpty() || !QDir(Path).exists()) continue;
        QAction* A = Places_->addAction(QIcon::fromTheme(P.Icon), tr(P.Caption), this,
                                        [this, Path] { OpenFolder(Path); });
        A->setToolTip(Path);
        A->setStatusTip(Path);
    }

    FolderModel_ = new QFileSystemModel(this);
    FolderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    FolderModel_->setRootPath("/");
    FolderModel_->setReadOnly(true);
    Tree_ = new QTreeView;
    Tree_->setObjectName("folderTree");
    Tree_->setModel(FolderModel_);
    // Only the name column shows.
    for (int Column = 1; Column < FolderModel_->columnCount(); ++Column) Tree_->hideColumn(Column);
    Tree_->setHeaderHidden(true);
    Tree_->setRootIndex(FolderModel_->index("/"));
    // a right click selects, as on the shell's own tree
    Tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only a click on an item moves the current index, which then loads that folder.
    connect(Tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& At) {
        const QModelIndex I = Tree_->indexAt(At);
        if (I.isValid()) Tree_->setCurrentIndex(I);
    });
    connect(Tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFileExplorer::TreeSelectionChanged);
    connect(FolderModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& Loaded) {
        // Each loaded ancestor of the pending path triggers a retry 50 ms later. The pending path
        // is cleared only after the retry that follows the load of its own parent folder.
        if (PendingTreePath_.isEmpty() || !PendingTreePath_.startsWith(Loaded)) return;
        // the folder holding it is the last to come in
        const bool Last = QFileInfo(PendingTreePath_).absolutePath() == QDir::cleanPath(Loaded);
        QTimer::singleShot(50, this, [this, Last] {
            SelectPendingInTree();
            if (Last) PendingTreePath_.clear();
        });
    });
    // a folder the user chooses wins over one still being looked for
    connect(Tree_, &QTreeView::pressed, this, [this] { PendingTreePath_.clear(); });

    auto* Left = new QWidget;
    auto* LeftLayout = new QVBoxLayout(Left);
    LeftLayout->setContentsMargins(0, 0, 0, 0);
    LeftLayout->setSpacing(0);
    LeftLayout->addWidget(Places_);
    LeftLayout->addWidget(Tree_);

    Model_ = new TPhotoListModel(this);
    PhotoList_ = new TPhotoListView;
    PhotoList_->setObjectName("photoList");
    PhotoList_->setModel(Model_);
    PhotoList_->setViewMode(QListView::IconMode);
    PhotoList_->setIconSize({thumbnails::Size, thumbnails::Size});
    PhotoList_->setGridSize({108, 120});
    PhotoList_->setUniformItemSizes(true);
    PhotoList_->setMovement(QListView::Static);
    PhotoList_->setResizeMode(QListView::Adjust);
    // Large folders are laid out 200 items at a time.
    PhotoList_->setLayoutMode(QListView::Batched);
    PhotoList_->setBatchSize(200);
    PhotoList_->setWordWrap(true);
    PhotoList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PhotoList_->setDragEnabled(true);
    // Pictures can be dragged out as copies; nothing can be dropped in.
    PhotoList_->setDragDropMode(QAbstractItemView::DragOnly);
    PhotoList_->setDefaultDropAction(Qt::CopyAction);

    Splitter_ = new QSplitter(Qt::Horizontal);
    Splitter_->setObjectName("explorerSplitter");
    Splitter_->addWidget(Left);
    Splitter_->addWidget(PhotoList_);
    Splitter_->setStretchFactor(1, 1);
    Splitter_->setChildrenCollapsible(false);
    SetTreeWidth(268);

    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Splitter_);
}

TFileExplorer::~TFileExplorer() {
    StopLoader();
}

int TFileExplorer::TreeWidth() const {
    return Splitter_->sizes().value(0);
}

void TFileExplorer::SetTreeWidth(int Width) {
    // Before the first layout the splitter may be narrower than asked, and the list still gets 200
    // pixels. For example, a splitter width of 0 and Width 268 give sizes 268 and 200.
    const int Total = std::max(Splitter_->width(), Width + 200);
    Splitter_->setSizes({Width, Total - Width});
}

QString TFileExplorer::FolderDisplayName() const {
    const QString F = Displayed(Folder());
    // The root has no name, so its full path shows instead.
    return QDir(F).dirName().isEmpty() ? F : QDir(F).dirName();
}

void TFileExplorer::OpenFolder(const QString& Path) {
    const QString Clean = QDir::cleanPath(QDir(Path).absolutePath());
    // The loader restarts only for a different folder, but the tree is always pointed at the
    // folder.
    if (Folder() != WithSlash(Clean)) StartLoader(WithSlash(Clean));
    ShowInTree(Clean);
}

void TFileExplorer::ShowInTree(const QString& Path) {
    // the tree reads folders in the background and sorts them afterwards: the folder is selected now and
    // again once each folder on its way is in
    PendingTreePath_ = Path;
    SelectPendingInTree();
}

void TFileExplorer::SelectPendingInTree() {
    const QModelIndex I = FolderModel_->index(PendingTreePath_);
    // The index stays invalid until the model has read the folder; directoryLoaded calls this
    // again later.
    if (!I.isValid()) return;
    // the list already shows the folder, so selecting it in the tree starts nothing
    Tree_->setCurrentIndex(I);
    Tree_->scrollTo(I, QAbstractItemView::PositionAtCenter);
}

void TFileExplorer::TreeSelectionChanged() {
    const QModelIndex I = Tree_->currentIndex();
    if (!I.isValid()) return;
    const std::string Chosen = WithSlash(FolderModel_->filePath(I));
    if (Chosen != Folder()) StartLoader(Chosen);
}

void TFileExplorer::RefreshTree() {
    const QModelIndex I = Tree_->currentIndex();
    if (!I.isValid()) return;
    // a fresh model reads every folder again; the selection is put back on the same path
    const QString Path = FolderModel_->filePath(I);
    FolderModel_->setRootPath("");
    FolderModel_->setRootPath("/");
    Tree_->setCurrentIndex(FolderModel_->index(Path));
}

void TFileExplorer::StopLoader() {
    if (!Loader_) return;
    Loader_->Stop();
    // Setting Loader_ to null marks the loader as replaced, which its Finished handler checks.
    Loader_->deleteLater();
    Loader_ = nullptr;
}

void TFileExplorer::StartLoader(const std::string& Folder) {
    StopLoader();
    // The model and the remembered names are emptied before the new loader exists, so nothing of
    // the old folder remains.
    Model_->Reset(Folder);
    FileNames_.clear();
    auto* Loader = new TImagesLoader(Folder, MusicIcon_, this);
    Loader_ = Loader;
    // No empty-folder text shows until the listing arrives.
    PhotoList_->SetEmptyText({});
    connect(Loader, &TImagesLoader::Listed, this, [this](const std::vector<std::string>& Names) {
        FileNames_ = Names;
        PhotoList_->SetEmptyText(Names.empty() ? tr("This folder has no pictures.") : QString());
    });
    connect(Loader, &TImagesLoader::Ready, Model_, &TPhotoListModel::Append);
    connect(Loader, &TImagesLoader::Finished, this, [this, Loader] {
        // A loader that was already replaced was scheduled for deletion by StopLoader, so only the
        // current one is scheduled here.
        if (Loader_ == Loader) {
            Loader_ = nullptr;
            Loader->deleteLater();
        }
        // the job's last step: the first item selected, shown and focused
        PhotoList_->clearSelection();
        if (Model_->rowCount() > 0) {
            const QModelIndex First = Model_->index(0);
            PhotoList_->setCurrentIndex(First);
            PhotoList_->scrollTo(First);
        }
        emit FolderFilled();
    });
    // Started only once all its signals are connected.
    Loader->Start();
    emit FolderChanged(Displayed(Folder));
}

QListView* TFileExplorer::PhotoList() const {
    return PhotoList_;
}

QString TFileExplorer::EmptyText() const {
    return PhotoList_->EmptyText();
}

std::vector<std::string> TFileExplorer::SelectedPaths() const {
    QModelIndexList Rows = PhotoList_->selectionModel()->selectedIndexes();
    // selectedIndexes comes in no set order; sorting by row gives the paths in the list's order.
    std::sort(Rows.begin(), Rows.end(),
              [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    std::vector<std::string> Paths;
    for (const QModelIndex& I : Rows) Paths.push_back(Model_->Path(I.row()));
    return Paths;
}
