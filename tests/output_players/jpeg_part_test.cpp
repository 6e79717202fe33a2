// The players' JPEG decoding: a part of a picture is decoded where it lies, a picture is reduced
// only while it stays large enough, and pictures beyond the limits are refused with the reason.
// Qt's own JPEG reader decodes the whole picture as the referee.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/output/players/support/jpeg_part.h"
#include "jpeg_fixtures.h"

namespace players {
namespace {

// The largest difference of a channel between `part` and the same-sized region of `whole` at
// `origin`.
int LargestDifference(const QImage& part, const QImage& whole, QPoint origin) {
  int largest = 0;
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x) {
      // The part's pixel (x, y) is compared with the whole's pixel shifted by `origin`, so the
      // region must lie inside `whole`.
      const QRgb a = part.pixel(x, y), b = whole.pixel(origin.x() + x, origin.y() + y);
      largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
    }
  return largest;
}

// For a 300 x 200 picture, a centred 120 x 80 part starts at (90, 60). A 121 x 81 part starts at
// (89, 59), since (300 - 121) / 2 rounds down. The part at (250, 150) is cut to 50 x 50. Both
// baseline and progressive files must match Qt's decoding within 2 per channel.
TEST(JpegPart, EachPartIsDecodedWhereItLiesInThePicture) {
  struct Case {
    const char* what;
    VisiblePart visible;
    QRect expected;
  } cases[] = {
      {"top-left on a smaller screen", TopLeftPart({120, 80}), {0, 0, 120, 80}},
      {"centred on a smaller screen", CentredPart({120, 80}), {90, 60, 120, 80}},
      {"centred, odd margins", CentredPart({121, 81}), {89, 59, 121, 81}},
      {"a larger screen keeps it whole", CentredPart({1000, 1000}), {0, 0, 300, 200}},
      {"wider but lower screen", TopLeftPart({1000, 50}), {0, 0, 300, 50}},
      {"away from every block edge",
       [](QSize) { return QRect(37, 13, 101, 55); },
       {37, 13, 101, 55}},
      {"cut to the picture", [](QSize) { return QRect(250, 150, 100, 100); }, {250, 150, 50, 50}},
  };
  for (const bool progressive : {false, true}) {
    const std::string file = Jpeg(Pattern({300, 200}), progressive);
    const QImage referee = QImage::fromData(QByteArray::fromStdString(file), "JPG");
    ASSERT_EQ(referee.size(), QSize(300, 200));
    for (const Case& c : cases) {
      const PicturePart part = DecodeJpegPart(Bytes(file), c.visible);
      EXPECT_EQ(part.Whole, QSize(300, 200)) << c.what;
      EXPECT_EQ(QRect(part.Origin, part.Pixels.size()), c.expected) << c.what;
      EXPECT_LE(LargestDifference(part.Pixels, referee, part.Origin), 2)
          << c.what << (progressive ? ", progressive" : "");
    }
  }
}

TEST(JpegPart, APictureClaimingSixteenThousandSquareKeepsAScreenful) {
  const std::string bomb = Bomb(16000, 16000);
  // The bomb must stay small: under 1,000 bytes for a claimed 16000 x 16000 picture.
  EXPECT_LT(bomb.size(), 1000u);
  const PicturePart top_left = DecodeJpegPart(Bytes(bomb), TopLeftPart({1920, 1080}));
  EXPECT_EQ(top_left.Whole, QSize(16000, 16000));
  EXPECT_EQ(QRect(top_left.Origin, top_left.Pixels.size()), QRect(0, 0, 1920, 1080));
  const PicturePart centre = DecodeJpegPart(Bytes(bomb), CentredPart({1920, 1080}));
  // (16000 - 1920) / 2 = 7040 and (16000 - 1080) / 2 = 7460.
  EXPECT_EQ(QRect(centre.Origin, centre.Pixels.size()), QRect(7040, 7460, 1920, 1080));
  const PicturePart reduced = DecodeJpegReduced(Bytes(bomb), {1920, 1080});
  // 16000 / 8 = 2000 is the smallest reduction still covering 1920 x 1080.
  EXPECT_EQ(reduced.Pixels.size(), QSize(2000, 2000));
}

// 1600 x 1200 reduces to 800 x 600, 400 x 300 or 200 x 150. For at least 300 x 200 the answer is
// 400 x 300, since 200 x 150 is too small. For 401 x 200 it is 800 x 600. A 1920 x 1080 request
// keeps the whole picture, since nothing is enlarged. For 1 x 1 the answer is 200 x 150, the
// smallest reduction.
TEST(JpegPart, ReducedOnlyWhileItStaysAtLeastTheSizeAsked) {
  const std::string file = Jpeg(Pattern({1600, 1200}));
  const struct {
    QSize at_least;
    QSize expected;
  } cases[] = {
      {{300, 200}, {400, 300}},     {{152, 112}, {200, 150}}, {{401, 200}, {800, 600}},
      {{1920, 1080}, {1600, 1200}}, {{1, 1}, {200, 150}},
  };
  for (const auto& c : cases) {
    const PicturePart part = DecodeJpegReduced(Bytes(file), c.at_least);
    EXPECT_EQ(part.Whole, QSize(1600, 1200));
    EXPECT_EQ(part.Pixels.size(), c.expected) << c.at_least.width() << "x" << c.at_least.height();
  }
}

TEST(JpegPart, PicturesBeyondTheLimitsOrNoJpegAreRefusedWithTheReason) {
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {Bomb(20000, 20000), "it claims 20000 x 20000 pixels, more than can be shown"},
      {Bomb(16000, 16000, true),
       "it claims 16000 x 16000 pixels, more than a player decodes (its decoding needs more than "
       "192 MB)"},
      {std::string(300, 'x'), "it is not a JPEG image"},
      {std::string(), "it is not a JPEG image"},
      {Jpeg(Pattern({64, 64})).substr(0, 100), "it is not a JPEG image"},
  };
  for (const auto& c : cases) {
    // Both decoders must refuse each file with the same message.
    for (const bool reduced : {false, true}) {
      try {
        // The progressive 16000 x 16000 bomb is refused for its memory, although the baseline one
        // of the same size decoded above.
        if (reduced)
          DecodeJpegReduced(Bytes(c.file), {100, 100});
        else
          DecodeJpegPart(Bytes(c.file), TopLeftPart({1920, 1080}));
        ADD_FAILURE() << "decoded: " << c.message;
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

}  // namespace
}  // namespace players
