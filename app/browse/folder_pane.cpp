/*
 * Builds a FolderBrowser into the main window. It puts a progress bar and a cancel button in the
 * status bar, gives the browser a page counter backed by the image control, routes both this
 * program's writes and changes made elsewhere to FileWritten, adds the two view buttons to the
 * list caption, and connects folder selections from the tree. The browser is parented to the
 * window, which owns it.
 */
#include "app/browse/folder_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "app/browse/folder_browser.h"
#include "app/shell/main_window.h"
#include "app/shell/pictures.h"
#include "app/shell/written_files.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace browse {
namespace {

// The bar must already have a layout; AddViewButtons creates it before calling this.
QPushButton* MakeViewButton(QWidget* bar, shell::Picture picture, const QString& tip) {
  auto* button = new QPushButton(bar);
  button->setToolTip(tip);
  button->setFlat(true);
  bar->layout()->addWidget(button);
  shell::subAttachButtonPicture(button, picture, shell::ButtonWidth::ToCaption);
  return button;
}

// The two view buttons stand at the right end of the list's caption.
void AddViewButtons(shell::MainWindow& window, FolderBrowser* browser) {
  // The leading stretch pushes both buttons to the caption's right end.
  auto* row = new QHBoxLayout(window.lblFolder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch(1);
  QPushButton* details = MakeViewButton(window.lblFolder, shell::Picture::picDetailFolder,
                                        QStringLiteral("Detail view of files"));
  QPushButton* thumbnails = MakeViewButton(window.lblFolder, shell::Picture::picThumbnailFolder,
                                           QStringLiteral("Thumbnail view of files"));
  QObject::connect(details, &QPushButton::clicked, browser,
                   [browser] { browser->cmdDetailFolder_Click(); });
  QObject::connect(thumbnails, &QPushButton::clicked, browser,
                   [browser] { browser->cmdThumbnailFolder_Click(); });
}

}  // namespace

FolderBrowser* AttachFolderBrowser(shell::MainWindow& window) {
  FolderBrowserWidgets widgets;
  widgets.lvFolder = window.lvFolder;
  widgets.folderPanel = window.Panel(QStringLiteral("folder"));
  widgets.pbQueue = new QProgressBar(window.sbMain);
  widgets.pbQueue->setTextVisible(false);
  widgets.cmdCancelListing = new QPushButton(QStringLiteral("Cancel"), window.sbMain);
  window.sbMain->addPermanentWidget(widgets.pbQueue);
  window.sbMain->addPermanentWidget(widgets.cmdCancelListing);
  FolderBrowserOptions options;
  plat::com::ControlHost* ibMain = window.ibMain;
  // Asked on the GUI thread during FillRow; the browser's PagesOrOne turns an E_UNEXPECTED from it
  // into one page.
  options.CountPages = [ibMain](const QString& path) {
    return pictavo::ax::ImageBoxProxy(ibMain->Dispatch()).get_ImageCount(path.toStdU16String());
  };
  auto* browser = new FolderBrowser(widgets, std::move(options), &window);
  // Capturing the window by reference holds up because the window owns the browser.
  browser->ResizeHook = [&window] { window.subResize(); };
  shell::OnFileWritten(browser, [browser](const QString& path) { browser->FileWritten(path); });
  shell::OnFileChangedElsewhere(browser,
                                [browser](const QString& path) { browser->FileWritten(path); });
  AddViewButtons(window, browser);
  QObject::connect(window.ftvBrowse, &shell::FolderTree::FolderSelected, browser,
                   &FolderBrowser::ftvBrowse_FolderSelected);
  // The last folder may have been restored before the browser listened.
  browser->ftvBrowse_FolderSelected(window.ftvBrowse->SelectedPath());
  // The caller gets the browser to set its remaining hooks.
  return browser;
}

}  // namespace browse
