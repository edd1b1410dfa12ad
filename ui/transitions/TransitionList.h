// The catalogue of transition effects as a list of glyphs: one item per "<name>.bmp" of the Transitions
// folder, sorted by name without regard to case, the glyph drawn unscaled on a 73 x 54 picture. The effect
// whose glyph is "no transition.bmp" stands for no effect. Items are dragged onto transition tiles.
#pragma once

#include <QListWidget>

namespace glyphs {
inline constexpr QSize Size{73, 54};
}

class TTransitionList : public QListWidget {
    Q_OBJECT
  public:
    explicit TTransitionList(QWidget* Parent = nullptr);
    // Fills the list from Folder's glyphs (a folder path ending with "/"); a glyph that cannot be read is
    // left out.
    void Fill(const QString& Folder);
    // The selected effect's name, empty when none is selected.
    QString SelectedEffect() const;

  protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override;

  private:
    // Widens and heightens the grid cells, never below 108 x 100, as far as every name needs to show whole.
    void FitGridToNames();
};
