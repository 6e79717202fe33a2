#pragma once
// A benchmark's stand-in for the person at the screen: every message is printed, every question
// answered with yes, so a run that ends in a message box (a batch's summary) goes on unattended.
#include <cstdio>

#include "app/shell/ui_service.h"

namespace velmora::bench {

class PrintedMessages : public shell::UiService {
 public:
  void Message(const QString& text, const QString&, shell::MessageIcon) override {
    std::printf("%s\n", qPrintable(text));
  }
  bool Ask(const QString& text, const QString& caption, shell::MessageIcon icon) override {
    Message(text, caption, icon);
    return true;
  }
  bool AskYesNo(const QString& text, const QString& caption, shell::MessageIcon icon) override {
    return Ask(text, caption, icon);
  }
  shell::Answer AskYesNoCancel(const QString& text, const QString& caption,
                               shell::MessageIcon icon) override {
    Message(text, caption, icon);
    return shell::Answer::Yes;
  }
  void OpenWithShell(const QString&) override {}
};

}  // namespace velmora::bench
