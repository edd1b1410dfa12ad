/*
 * Shows the transition effects as icons, one for each readable BMP file in a folder, sorted by
 * name regardless of case. Each item's text is its file's base name. Fill rebuilds the list and
 * then widens and deepens the grid cells to fit the names. A drag carries the first item's name
 * under mime::Transition, which the strip's drop rules look for.
 */
#include "TransitionList.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "../strip/StripDrop.h"

TTransitionList::TTransitionList(QWidget* Parent) : QListWidget(Parent) {
    setObjectName("transitionList");
    setViewMode(QListView::IconMode);
    setIconSize(glyphs::Size);
    setGridSize({108, 100});
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // names are shown whole: wrapped onto more lines, never cut short (FitGridToNames makes room)
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void TTransitionList::Fill(const QString& Folder) {
    QStringList Files;
    for (const QFileInfo& F : QDir(Folder).entryInfoList(QDir::Files))
        if (F.suffix().toUpper() == "BMP") Files << F.absoluteFilePath();
    std::sort(Files.begin(), Files.end(),
              [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    clear();
    for (const QString& Path : Files) {
        const QImage Picture(Path);
        // Files that cannot be read as pictures are skipped and get no item.
        if (Picture.isNull()) continue;
        QImage Glyph(glyphs::Size, QImage::Format_RGB32);
        Glyph.fill(Qt::white);
        // The picture is drawn at the glyph's top-left: a larger one is cut off, and a smaller one
        // leaves white around it.
        QPainter(&Glyph).drawImage(0, 0, Picture);
        auto* Item =
            new QListWidgetItem(QIcon(QPixmap::fromImage(Glyph)), QFileInfo(Path).completeBaseName(), this);
        Item->setToolTip(Item->text());
    }
    FitGridToNames();
}

void TTransitionList::FitGridToNames() {
    constexpr QSize Least{108, 100};
    // the item's text is laid out inside these margins of its cell
    const int TextMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QFontMetrics Metrics(font());
    int Width = Least.width();
    for (int i = 0; i < count(); ++i)
        for (const QString& Word : item(i)->text().split(' ', Qt::SkipEmptyParts))
            Width = std::max(Width, Metrics.horizontalAdvance(Word) + 2 * TextMargin + 1);
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    // Heights are measured at the chosen width so that the delegate counts the wrapped lines.
    Option.rect = QRect(QPoint(), QSize(Width, Least.height()));
    int Height = Least.height();
    for (int i = 0; i < count(); ++i)
        Height = std::max(Height, itemDelegate()->sizeHint(Option, model()->index(i, 0)).height());
    setGridSize({Width, Height});
}

QString TTransitionList::SelectedEffect() const {
    const QList<QListWidgetItem*> Items = selectedItems();
    // With single selection, the first item is the only one.
    return Items.isEmpty() ? QString() : Items.front()->text();
}

QStringList TTransitionList::mimeTypes() const {
    return {mime::Transition};
}

QMimeData* TTransitionList::mimeData(const QList<QListWidgetItem*>& Items) const {
    // Without items there is nothing to drag, so no data is returned.
    if (Items.isEmpty()) return nullptr;
    auto* Data = new QMimeData;
    // Only the first item's name is sent, encoded as UTF-8.
    Data->setData(mime::Transition, Items.front()->text().toUtf8());
    return Data;
}
