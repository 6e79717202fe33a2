// Another program on the desktop that copies a picture: it takes the clipboard with a 7 x 5
// picture of the colour 10, 200, 30, says "ready" on standard output, and keeps the clipboard,
// answering for it, until it is ended.
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QImage picture(7, 5, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  QGuiApplication::clipboard()->setImage(picture);
  if (!QGuiApplication::clipboard()->ownsClipboard()) return 1;
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}
