// A small window of another program that drags files: pressed and moved, it starts a drag of the files named
// on its command line as a list of file URLs, as a file manager does.
//   e2e_drag_source X Y FILE...
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class TDragSource : public QLabel {
  public:
    explicit TDragSource(QList<QUrl> Urls) : QLabel("drag me"), Urls_(std::move(Urls)) {
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        QPalette P = palette();
        P.setColor(QPalette::Window, QColor(255, 0, 255));  // a colour the test finds on the screen
        setPalette(P);
    }

  protected:
    void mousePressEvent(QMouseEvent* Event) override { Pressed_ = Event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* Event) override {
        if (!(Event->buttons() & Qt::LeftButton) ||
            (Event->position().toPoint() - Pressed_).manhattanLength() < 8)
            return;
        auto* Data = new QMimeData;
        Data->setUrls(Urls_);
        auto* Drag = new QDrag(this);
        Drag->setMimeData(Data);
        Drag->exec(Qt::CopyAction);
    }

  private:
    QList<QUrl> Urls_;
    QPoint Pressed_;
};

}  // namespace

int main(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    if (Argc < 4) return 2;
    QList<QUrl> Urls;
    for (int i = 3; i < Argc; ++i) Urls << QUrl::fromLocalFile(QString::fromLocal8Bit(Argv[i]));
    TDragSource Source(Urls);
    Source.setWindowTitle("Drag Source");
    Source.setGeometry(QString(Argv[1]).toInt(), QString(Argv[2]).toInt(), 120, 80);
    Source.show();
    return App.exec();
}
