#pragma once
// Pictures that compress very differently without loss, made by ImageMagick, and the promise of
// the JPEG 2000 rate over them: a lossy file is never larger than the lossless one of the same
// picture, and a lower rate never gives a larger file.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

struct RatePicture {
  std::string name;
  std::string magick;  // ImageMagick's arguments that make it, before the output file
};

inline std::vector<RatePicture> RatePictures() {
  const std::string size = "-size 160x120 ";
  return {
      {"plasma", size + "plasma:fractal -seed 11"},
      {"photo", size + "plasma:fractal -seed 5 -blur 0x2 -attenuate 0.4 +noise Gaussian"},
      {"gradient", size + "gradient:navy-orange"},
      {"radial", size + "radial-gradient:white-darkgreen"},
      {"noise", size + "xc:gray50 +noise Random"},
      {"card", size + "xc:white -fill black -draw \"rectangle 10,10 150,30\" -pointsize 24 "
                      "-draw \"text 12,70 'Velmora 2026'\""},
      {"flat", size + "xc:SteelBlue"},
      {"tiny", "-size 12x9 gradient:red-blue"},
      // Pages with alpha, laid on white: mostly white, they need far less than any lossy share.
      {"alpha-page",
       "-size 320x240 xc:none -fill 'rgba(200,0,0,0.6)' -draw \"circle 160,120 "
       "160,30\" -fill black -pointsize 28 -draw \"text 20,40 'Page 3'\""},
      {"alpha-fade", size + "gradient:none-navy"},
      // Whole at every rate from 11 up, yet a lossy stream of them ends some code blocks before
      // a last pass that adds nothing and comes out 1 or 2 bytes past the lossless one.
      {"alpha-disc",
       "-size 300x200 xc:none -fill 'rgba(200,0,0,0.6)' -draw \"circle 150,100 "
       "150,25\" -fill black -pointsize 28 -draw \"text 20,40 'Page 3'\""},
      {"alpha-tint",
       "-size 256x256 xc:none -fill 'rgba(0,90,200,0.3)' -draw \"circle 128,128 "
       "128,32\" -fill black -pointsize 28 -draw \"text 20,40 'Q4 2026'\""},
      // Cut at every rate, yet from 18 up the flat middle comes back exactly.
      {"flat-middle",
       "-size 320x240 xc:gray50 +noise Random -fill SteelBlue -draw \"rectangle 70,40 250,200\""},
  };
}

inline constexpr int kLosslessRate = 25;

// sizes: bytes by rate, 25 for the lossless file, every lossy rate 1 to 24 beside it.
inline void ExpectSizesFallWithTheRate(const std::string& picture,
                                       const std::map<int, uintmax_t>& sizes) {
  SCOPED_TRACE(picture);
  ASSERT_EQ(sizes.size(), static_cast<size_t>(kLosslessRate));
  const uintmax_t lossless = sizes.at(kLosslessRate);
  for (int rate = 1; rate < kLosslessRate; ++rate) {
    EXPECT_LE(sizes.at(rate), lossless) << "rate " << rate << " against lossless";
    EXPECT_LE(sizes.at(rate), sizes.at(rate + 1)) << "rate " << rate << " against " << rate + 1;
  }
}

}  // namespace velmora::test
