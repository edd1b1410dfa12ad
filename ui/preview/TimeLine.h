// The time line under the show preview: a bar as long as the show with a mark where each slide begins, a
// small tick under it where each beat of the music falls, the shown moment as a handle, and the moment and
// the length as text. A click or a drag on the bar moves the moment (Seeked); the stepping rules for the keys
// are the pure functions below.
#pragma once

#include <QLine>
#include <QWidget>
#include <vector>

class TTimeLine : public QWidget {
    Q_OBJECT
  public:
    explicit TTimeLine(QWidget* Parent = nullptr);

    // The show's length (ms) and the slides' starts, rising.
    void SetShow(double Length, std::vector<double> Marks);
    void SetPosition(double T);
    double Position() const { return Position_; }
    double Length() const { return Length_; }
    const std::vector<double>& Marks() const { return Marks_; }
    // The music's beats in show time (ms); none when there is no music or no beat was found.
    void SetBeats(std::vector<double> Beats);
    const std::vector<double>& Beats() const { return Beats_; }
    // The ticks drawn for the beats within the show, in widget coordinates.
    std::vector<QLine> BeatTicks() const;

    // The bar's span in widget coordinates, the moment under x on it, and the x of a moment.
    QRect Bar() const;
    double TimeAt(int X) const;
    int XOf(double T) const;
    // "m:ss.d" of a moment in ms.
    static QString TimeText(double Ms);
    // What the time line says: the moment and the length.
    QString Text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void Seeked(double T);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

  private:
    int TextWidth() const;

    double Length_ = 0, Position_ = 0;
    std::vector<double> Marks_;
    std::vector<double> Beats_;
};

// The first start after T, Length when there is none.
double NextMark(const std::vector<double>& Marks, double T, double Length);
// The last start before T: from a slide's own start, the start of the slide before; 0 when there is none.
double PreviousMark(const std::vector<double>& Marks, double T);
