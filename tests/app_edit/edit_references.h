#pragma once
// Outside referees of the edit tests: ImageMagick's result of an operation on a source picture,
// and OpenJPEG's reading of what the lossless batch conversion writes for a task list.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QString>
#include <cstdlib>
#include <string>

#include "app/browse/basket_item.h"
#include "app/output/batch_jpeg2000.h"
#include "app/shell/settings.h"
#include "app/tasks/task_list.h"
#include "app_output/openjpeg_referee.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace edit_test {

// `convert source operation` as true colour, written to out.
inline QImage ImageMagickOf(const QString& source, const std::string& operation,
                            const QString& out) {
  EXPECT_EQ(std::system(("convert '" + source.toStdString() + "' " + operation + " PNG24:'" +
                         out.toStdString() + "'")
                            .c_str()),
            0);
  return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// Runs the lossless JPEG 2000 batch conversion of source with tasks into scratch/out and checks
// that OpenJPEG reads back exactly expected.
inline void ExpectBatchOutput(const QString& source, const tasks::TaskList& tasks,
                              const QImage& expected, const QString& scratch) {
  auto& options = shell::gSetup.BatchNamingOptions;
  options.Jpeg2000.Compression = 0;  // lossless
  options.ProcessTaskBasket = 1;
  options.DestinationMode = 1;
  options.DestinationFolder = QDir(scratch).filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir(scratch).mkpath(QStringLiteral("out")));
  browse::BasketItem row;
  row.Text = QStringLiteral("edited");
  row.Tag = source;
  plat::com::ControlHost hidden;
  hidden.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  QProgressBar progress;
  QImage pictureBox;
  ASSERT_TRUE(modJPEG2000Common::fncSaveSinglePage({row}, tasks, hidden, progress, pictureBox));

  const QString written = QDir(scratch).filePath(QStringLiteral("out/edited.jp2"));
  ASSERT_TRUE(QFile::exists(written));
  const velmora::test::Decoded decoded =
      velmora::test::DecodeWithOpenJpeg(written.toStdString(), scratch.toStdString());
  ASSERT_EQ(decoded.channels, 3);
  ASSERT_EQ(decoded.width, expected.width());
  ASSERT_EQ(decoded.height, expected.height());
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * decoded.width + x) * 3;
      ASSERT_EQ(qRgb(decoded.samples[at], decoded.samples[at + 1], decoded.samples[at + 2]),
                expected.pixel(x, y))
          << "pixel " << x << "," << y;
    }
}

}  // namespace edit_test
