/*
 * Paints the list as usual, then, while a text is set and the model has no rows at the root,
 * writes it wrapped, in the disabled text colour, at the pane's top.
 */
#include "PhotoListView.h"

#include <QPainter>

void TPhotoListView::SetEmptyText(const QString& Text) {
    EmptyText_ = Text;
    viewport()->update();
}

void TPhotoListView::paintEvent(QPaintEvent* Event) {
    QListView::paintEvent(Event);
    if (EmptyText_.isEmpty() || (model() && model()->rowCount(rootIndex()) > 0)) return;
    QPainter Painter(viewport());
    Painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    Painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, EmptyText_);
}
