/*
 * Creates the pages' buttons, each owned by `owner` and carrying the object name given.
 */
#include "controllerapp/Buttons.h"

#include <QPushButton>
#include <QToolButton>

namespace ctlapp {

QToolButton* SpeedButton(QWidget* owner, const QString& name, const char* caption) {
  auto* b = new QToolButton(owner);
  b->setObjectName(name);
  b->setText(caption);
  // Speed buttons show their caption only, at least 72 pixels wide.
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumWidth(72);
  return b;
}

QPushButton* PushButton(QWidget* owner, const QString& name, const char* caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(name);
  return b;
}

}  // namespace ctlapp
