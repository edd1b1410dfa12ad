// The File Explorer tab: the folder tree at the left (folders only, the home folder and the XDG folders at
// hand above it), a splitter, and the photo list of the chosen folder at the right, filled by TImagesLoader.
#pragma once

#include <QListView>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "PhotoListModel.h"

class QFileSystemModel;
class QSplitter;
class QTreeView;
class TImagesLoader;
class TPhotoListView;

class TFileExplorer : public QWidget {
    Q_OBJECT
  public:
    // MusicIcon: what music files show as thumbnails.
    TFileExplorer(QImage MusicIcon, QWidget* Parent = nullptr);
    ~TFileExplorer() override;

    // Shows the folder in the tree and fills the photo list from it.
    void OpenFolder(const QString& Folder);
    // The folder the photo list shows, with a trailing "/"; empty before the first.
    const std::string& Folder() const { return Model_->Folder(); }
    // The folder's display name, as the publish tab takes it for a title.
    QString FolderDisplayName() const;
    // The listed files of the current folder, in the order the list shows them.
    const std::vector<std::string>& FileNames() const { return FileNames_; }

    QListView* PhotoList() const;
    // What the photo list says while it is empty ("This folder has no pictures." once an empty folder is
    // read).
    QString EmptyText() const;
    QTreeView* FolderTree() const { return Tree_; }
    TPhotoListModel* Model() const { return Model_; }
    // Full paths of the selected photo list items, in list order.
    std::vector<std::string> SelectedPaths() const;
    // Re-reads the subtree of the selected folder (View > Refresh).
    void RefreshTree();
    int TreeWidth() const;
    void SetTreeWidth(int Width);
    // The running loader, null when none runs.
    TImagesLoader* Loader() const { return Loader_; }

  signals:
    // The photo list shows another folder (path with a trailing "/").
    void FolderChanged(const QString& Folder);
    // The loader of the folder finished (not stopped).
    void FolderFilled();

  private:
    void TreeSelectionChanged();
    void StartLoader(const std::string& Folder);
    void StopLoader();
    // Selects the folder in the tree once the tree has read the folders on its way.
    void ShowInTree(const QString& Path);
    void SelectPendingInTree();

    QImage MusicIcon_;
    QFileSystemModel* FolderModel_ = nullptr;
    QTreeView* Tree_ = nullptr;
    QSplitter* Splitter_ = nullptr;
    TPhotoListView* PhotoList_ = nullptr;
    TPhotoListModel* Model_ = nullptr;
    QPointer<TImagesLoader> Loader_;
    std::vector<std::string> FileNames_;
    QString PendingTreePath_;
};
