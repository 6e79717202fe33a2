// VelmoraJPEG2000B: the workbench program. One instance at a time; the main window is the program.
#include <unistd.h>

#include <QApplication>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTime>
#include <cstdio>
#include <memory>

#include "app/browse/folder_pane.h"
#include "app/browse/viewer/viewer_pane.h"
#include "app/edit/edit_mode.h"
#include "app/metadata/metadata_pane.h"
#include "app/output/batch_services.h"
#include "app/output/close_after_outputs.h"
#include "app/output/executable_services.h"
#include "app/output/output_pane.h"
#include "app/output/save_preview.h"
#include "app/shell/main_window.h"
#include "app/shell/run_copies.h"
#include "app/shell/termination.h"
#include "app/shell/ui_service.h"
#include "platform/com/errorinfo.h"

namespace {

// Before the window shows, nothing the user opened or changed is there to keep: a request to end
// (also one that comes while a start-up message box waits) ends the run at once as a close
// would, with its copies and locks, and leaves the settings as they are.
[[noreturn]] void EndDuringStart(QLockFile& lock) {
  shell::EndRun();
  lock.unlock();
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  shell::HoldTermination();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VelmoraJPEG2000B"));
  QLockFile lock(shell::InstanceLockPath());
  if (!shell::fncTakeSingleInstance(lock)) return 0;
  // The copies of runs that ended go; this run's folder is held from the start, so that a start
  // while this run lasts leaves it alone.
  shell::DeleteEndedRunCopies();
  shell::RunFolder();
  std::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay()));

  // Installed before the window is built: its set-up fills the metadata tables through it.
  metadata::MetadataPane metadataPane;
  metadata::SetMetadataService(&metadataPane);
  std::unique_ptr<shell::MainWindow> window;
  std::unique_ptr<browse::ViewerPane> viewer;   // declared after the window: it goes first
  std::unique_ptr<output::OutputPane> outputs;  // and these before the viewer
  std::unique_ptr<edit::EditMode> editing;      // edit mode uses the viewer menu of the outputs
  // SIGTERM and SIGINT close the window as the user would, so a logout still writes the settings
  // and removes the run's copies. The event loop first runs at a start-up message box's wait or
  // once the window shows, and takes a request that came before then.
  shell::OnTermination(&app, [&] {
    if (!window || !window->isVisible()) EndDuringStart(lock);
    window->close();
  });
  output::RegisterBatchConversion();
  output::RegisterExecutableBuilders();
  output::RegisterSavePreview();
  try {
    window = std::make_unique<shell::MainWindow>();
    metadataPane.Attach(window.get());
    browse::FolderBrowser* browser = browse::AttachFolderBrowser(*window);
    viewer = std::make_unique<browse::ViewerPane>(*window, *browser);
    outputs = std::make_unique<output::OutputPane>(*window, *viewer, browser);
    editing = std::make_unique<edit::EditMode>(*window, *viewer, outputs->ViewerMenu());
  } catch (const plat::com::EOleException& e) {
    shell::Ui().Message(
        QStringLiteral("The image control could not be created: ") + QString::fromUtf8(e.what()),
        QApplication::applicationName(), shell::MessageIcon::Error);
    return 1;
  }
  output::CloseAfterOutputs(*window);
  window->show();
  return QApplication::exec();
}
