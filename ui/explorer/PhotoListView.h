// The photo list's view: thumbnails in a grid, and a line in the empty pane that says why it is empty, so
// that a folder without pictures does not look like one still loading or broken.
#pragma once

#include <QListView>

class TPhotoListView : public QListView {
    Q_OBJECT
  public:
    using QListView::QListView;
    // What the pane says while it has no items; empty: nothing.
    void SetEmptyText(const QString& Text);
    const QString& EmptyText() const { return EmptyText_; }

  protected:
    void paintEvent(QPaintEvent* Event) override;

  private:
    QString EmptyText_;
};
