/*
 * Keeps the one set of output services and the one activity record as function-local statics; an
 * OutputRun raises the running flag and announces it, and its destructor lowers it and announces
 * that.
 */
#include "app/output/output_services.h"

namespace output {

OutputServices& Outputs() {
  static OutputServices services;
  return services;
}

OutputActivity& RunningOutput() {
  static OutputActivity activity;
  return activity;
}

OutputRun::OutputRun(AtClose close) {
  RunningOutput().running_ = true;
  RunningOutput().close_ = close;
  emit RunningOutput().RunningChanged(true);
}

OutputRun::~OutputRun() {
  RunningOutput().running_ = false;
  emit RunningOutput().RunningChanged(false);
}

}  // namespace output
