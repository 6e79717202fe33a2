/*
 * Forwards each call of the task-pane interface to a ucTaskPane that it creates as its own child.
 * String keys become the pane's key arguments and the group type becomes a 16-bit number. The
 * constructor has the pane read its stored properties and re-emits the pane's item clicks as the
 * interface's ItemClick signal. resizeEvent keeps the pane exactly as large as this widget.
 */
#include "app/controls/themed_task_pane.h"

#include "app/controls/image_list.h"
#include "app/controls/property_bag.h"

namespace velmora {

ThemedTaskPane::ThemedTaskPane(const PropertyBag& stored, QWidget* parent)
    : ITaskPane(parent), pane_(new ucTaskPane(this)) {
  // Reading the bag docks the pane at this widget's left edge at its full height; the resize that
  // follows sets the width as well, and on a live form the pane is hooked from here on.
  pane_->ReadProperties(stored);
  pane_->resize(size());
  connect(pane_, &ucTaskPane::ItemClick, this, &ITaskPane::ItemClick);
}

void ThemedTaskPane::resizeEvent(QResizeEvent* event) {
  // The pane follows this widget's height itself; its width it takes from here.
  pane_->resize(width(), height());
  ITaskPane::resizeEvent(event);
}

void ThemedTaskPane::DisableUpdates(bool disable) {
  pane_->DisableUpdates(disable);
}

void ThemedTaskPane::ClearStructure() {
  pane_->ClearStructure();
}

void ThemedTaskPane::SetImageList(ImageList* images) {
  pane_->SetImageList(images);
}

void ThemedTaskPane::AddSpecialGroup(const QString& caption, const QPixmap& icon) {
  pane_->AddSpecialGroup(caption, icon);
}

void ThemedTaskPane::AddItem(const QString& groupKey, const QString& itemKey,
                             const QString& caption, const QString& iconKey) {
  // The icon key is passed as a key argument, so the pane looks the icon up by its key in the
  // image list set before.
  pane_->AddItem(groupKey, itemKey, caption, PaneArg(iconKey));
}

void ThemedTaskPane::AddGroup(const QString& groupKey, const QString& caption, int type) {
  pane_->AddGroup(groupKey, caption, static_cast<int16_t>(type));
}

void ThemedTaskPane::SetGroupChild(const QString& groupKey, QWidget* child) {
  pane_->SetGroupChild(groupKey, child);
}

void ThemedTaskPane::SetGroupCaption(const QString& groupKey, const QString& caption) {
  pane_->SetGroupCaption(groupKey, caption);
}

void ThemedTaskPane::Refresh() {
  pane_->Refresh();
}

int ThemedTaskPane::HeaderWidthFor(const QString& caption) const {
  return pane_->HeaderWidthFor(caption);
}

int ThemedTaskPane::PaneWidthForHeader(int headerWidth) const {
  return pane_->PaneWidthForHeader(headerWidth);
}

}  // namespace velmora
