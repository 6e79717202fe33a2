#pragma once
// Outside referees of the edit tests: ImageMagick's result of an operation on a source picture,
// and OpenJPEG's reading of what the lossless batch conversion writes for a task list.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <string>
#include <vector>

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

// Runs the lossless JPEG 2000 batch conversion of sources with tasks into scratch/folder and
// answers OpenJPEG's reading of each output, in the order of sources (a null image for an output
// that is missing or not true colour).
inline std::vector<QImage> BatchOutputs(const QStringList& sources, const tasks::TaskList& tasks,
                                        const QString& scratch,
                                        const QString& folder = QStringLiteral("out")) {
  auto& options = shell::gSetup.BatchNamingOptions;
  options.Jpeg2000.Compression = 0;  // lossless
  options.ProcessTaskBasket = 1;
  options.DestinationMode = 1;
  options.DestinationFolder = QDir(scratch).filePath(folder);
  EXPECT_TRUE(QDir(scratch).mkpath(folder));
  QList<browse::BasketItem> rows;
  for (int k = 0; k < sources.size(); ++k) {
    browse::BasketItem row;
    row.Text = QStringLiteral("edited%1").arg(k);
    row.Tag = sources[k];
    rows.append(row);
  }
  plat::com::ControlHost hidden;
  hidden.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  QProgressBar progress;
  QImage pictureBox;
  EXPECT_TRUE(modJPEG2000Common::fncSaveSinglePage(rows, tasks, hidden, progress, pictureBox));
  std::vector<QImage> outputs;
  for (const browse::BasketItem& row : rows) {
    const QString written = QDir(options.DestinationFolder).filePath(row.Text + ".jp2");
    EXPECT_TRUE(QFile::exists(written)) << written.toStdString();
    const velmora::test::Decoded decoded =
        velmora::test::DecodeWithOpenJpeg(written.toStdString(), scratch.toStdString());
    EXPECT_EQ(decoded.channels, 3);
    if (decoded.channels != 3) {
      outputs.emplace_back();
      continue;
    }
    QImage image(decoded.width, decoded.height, QImage::Format_RGB32);
    for (int y = 0; y < decoded.height; ++y)
      for (int x = 0; x < decoded.width; ++x) {
        const size_t at = (static_cast<size_t>(y) * decoded.width + x) * 3;
        image.setPixel(x, y,
                       qRgb(decoded.samples[at], decoded.samples[at + 1], decoded.samples[at + 2]));
      }
    outputs.push_back(image);
  }
  return outputs;
}

// The batch conversion of source with tasks: OpenJPEG reads back exactly expected.
inline void ExpectBatchOutput(const QString& source, const tasks::TaskList& tasks,
                              const QImage& expected, const QString& scratch) {
  const std::vector<QImage> outputs = BatchOutputs({source}, tasks, scratch);
  ASSERT_EQ(outputs.size(), 1u);
  const QImage& decoded = outputs[0];
  ASSERT_EQ(decoded.size(), expected.size());
  for (int y = 0; y < decoded.height(); ++y)
    for (int x = 0; x < decoded.width(); ++x)
      ASSERT_EQ(decoded.pixel(x, y), expected.pixel(x, y)) << "pixel " << x << "," << y;
}

}  // namespace edit_test
