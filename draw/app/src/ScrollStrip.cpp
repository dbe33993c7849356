#include "drawapp/ScrollStrip.h"

#include <QScrollBar>

namespace drawapp {

namespace {

// The least length a strip takes: room for its scroll bar's arrows and a
// little of the content.
constexpr int kLeastLength = 48;

QSize LeastOf(const QWidget* w) { return w->minimumSizeHint().expandedTo(w->minimumSize()); }

}  // namespace

ScrollStrip::ScrollStrip(QWidget* content, Qt::Orientation along, QWidget* parent)
    : QScrollArea(parent), along_(along) {
  setObjectName(content->objectName() + "Strip");
  setFrameShape(QFrame::NoFrame);
  // The keys stay with the window's handler and the controls.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(true);
  const bool row = along == Qt::Horizontal;
  setHorizontalScrollBarPolicy(row ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(row ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setSizePolicy(row ? QSizePolicy::Preferred : QSizePolicy::Fixed, row ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  setWidget(content);
}

bool ScrollStrip::BarNeeded() const {
  const QSize least = LeastOf(widget());
  return along_ == Qt::Horizontal ? least.width() > width() : least.height() > height();
}

int ScrollStrip::Thickness() const {
  const QSize content = widget()->sizeHint().expandedTo(LeastOf(widget()));
  if (along_ == Qt::Horizontal) {
    return content.height() + (barShown_ ? horizontalScrollBar()->sizeHint().height() : 0);
  }
  return content.width() + (barShown_ ? verticalScrollBar()->sizeHint().width() : 0);
}

QSize ScrollStrip::sizeHint() const {
  const QSize content = widget()->sizeHint();
  return along_ == Qt::Horizontal ? QSize(content.width(), Thickness()) : QSize(Thickness(), content.height());
}

QSize ScrollStrip::minimumSizeHint() const {
  return along_ == Qt::Horizontal ? QSize(kLeastLength, Thickness()) : QSize(Thickness(), kLeastLength);
}

void ScrollStrip::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The bar shows or goes with the length alone, so the new thickness does
  // not change it again.
  if (BarNeeded() != barShown_) {
    barShown_ = !barShown_;
    updateGeometry();
  }
}

}  // namespace drawapp
