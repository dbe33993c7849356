#pragma once
// A strip of the main window (the tool row, the tool buttons, the logo panel)
// that scrolls along its length where the window is shorter than it, so the
// window can be as small as a small screen and every control stays within
// reach. Across, it is as thick as its content, and its scroll bar while one
// shows, so nothing of the content is cut that way.
#include <QScrollArea>

namespace drawapp {

class ScrollStrip : public QScrollArea {
  Q_OBJECT
 public:
  ScrollStrip(QWidget* content, Qt::Orientation along, QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The content's least length is more than the strip has.
  bool BarNeeded() const;
  int Thickness() const;
  Qt::Orientation along_;
  bool barShown_ = false;
};

}  // namespace drawapp
