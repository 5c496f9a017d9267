// Decoding card images from the network: sizes kept inside the asked box, and every damaged,
// oversized or disguised file refused instead of crashing or loading for ever.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gallery/image_decode.hpp"
#include "images.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

// The view is built from pointer and length, so zero bytes inside an image count as data and an
// empty string gives a view of length 0.
std::optional<RgbaImage> decode(const std::string& bytes, ImageFormat format, std::uint32_t size) {
  return decode_thumbnail({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, format, size);
}

// The longer side becomes `size` and the other follows, rounded to the nearest pixel: 800 * 400 /
// 1200 = 266.7 gives 267. For 5000 x 2 the height would be 0.16, so it is held at 1, since an
// image needs at least one row. A picture already inside the box keeps its size.
TEST(FitInside, ShrinksToTheBoxKeepingTheAspectAndNeverEnlarges) {
  struct Case {
    std::uint32_t w, h, size;
    PixelSize want;
  } cases[] = {
      {1200, 800, 400, {400, 267}}, {300, 200, 400, {300, 200}}, {800, 1200, 400, {267, 400}},
      {5000, 2, 400, {400, 1}},     {400, 400, 400, {400, 400}},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_inside(c.w, c.h, c.size), c.want) << c.w << "x" << c.h;
}

TEST(DecodeThumbnail, GoodImagesComeOutAtTheirFittedSize) {
  const std::string jpeg = testing::jpeg_bytes(1200, 800);
  struct Case {
    std::string name;
    std::string bytes;
    ImageFormat format;
    std::uint32_t size;
    // The size after fitting: 900 x 300 in a 400 box gives 400 x 133, and a JPEG asked at 1800
    // stays 1200 x 800 because nothing is enlarged.
    PixelSize want;
  } cases[] = {
      {"jpeg scaled", jpeg, ImageFormat::Jpeg, 400, {400, 267}},
      {"jpeg asked larger", jpeg, ImageFormat::Jpeg, 1800, {1200, 800}},
      {"jpeg at an odd size", jpeg, ImageFormat::Jpeg, 333, {333, 222}},
      {"png", testing::png_bytes(300, 200), ImageFormat::Png, 400, {300, 200}},
      {"png shrunk", testing::png_bytes(900, 300), ImageFormat::Png, 400, {400, 133}},
      {"gif", testing::gif_bytes(), ImageFormat::Gif, 400, {1, 1}},
  };
  for (const Case& c : cases) {
    const auto image = decode(c.bytes, c.format, c.size);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ((PixelSize{image->width, image->height}), c.want) << c.name;
    // Pixels are RGBA, four bytes each, with no padding between rows: 400 x 267 makes 427200
    // bytes.
    EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4) << c.name;
  }
}

// The format passed in decides which decoder runs: a sound PNG handed over as Jpeg is refused, and
// so is a sound JPEG with an Unknown format. At four bytes a pixel, the 100000 x 100000 claim
// would need 40 GB, from a file of 33 bytes.
TEST(DecodeThumbnail, DamagedOversizedAndDisguisedFilesGiveNothing) {
  const std::string jpeg = testing::jpeg_bytes(640, 480);
  struct Case {
    std::string name;
    std::string bytes;
    ImageFormat format;
  } cases[] = {
      {"truncated jpeg", jpeg.substr(0, jpeg.size() / 2), ImageFormat::Jpeg},
      {"jpeg header only", jpeg.substr(0, 200), ImageFormat::Jpeg},
      {"png claiming 100000 x 100000", testing::png_header_claiming(100000, 100000), ImageFormat::Png},
      {"png claiming 20000 x 1", testing::png_header_claiming(20000, 1), ImageFormat::Png},
      {"text named jpg", "Questa non è un'immagine.\n", ImageFormat::Jpeg},
      {"a png named jpg", testing::png_bytes(10, 10), ImageFormat::Jpeg},
      {"empty", "", ImageFormat::Png},
      {"unknown format", jpeg, ImageFormat::Unknown},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode(c.bytes, c.format, 400)) << c.name;
}

// `bytes` with `extra` put in front of the first marker `marker` found after `from`.
std::string inserted_before(std::string bytes, char marker, const std::string& extra, std::size_t from = 2) {
  // The default `from` of 2 steps over the two-byte start marker FF D8. The string is a copy, so
  // the caller's JPEG stays whole for the next case.
  const std::size_t at = bytes.find(std::string("\xFF") + marker, from);
  EXPECT_NE(at, std::string::npos);
  return bytes.insert(at, extra);
}

// The JPEG library only warns both for stray bytes and for missing picture data, so a warning
// alone can't decide. Two rows put a harmless warning ahead of a real loss: judging by the first
// warning would let them through.
TEST(DecodeThumbnail, WarningsThatLeaveTheWholePictureAreNoFailure) {
  const std::string jpeg = testing::jpeg_bytes(320, 240);
  // The undamaged picture serves as the reference. At 320 x 240 it fits the 400 box, so no scaling
  // blurs the comparison.
  const auto clean = decode(jpeg, ImageFormat::Jpeg, 400);
  ASSERT_TRUE(clean);
  const std::string end_marker = "\xFF\xD9";
  // FF DB opens a quantization table, a header segment that comes before the picture data. The
  // length 3 must be given because the first stray byte is zero, which would otherwise end the
  // string at once.
  const std::string stray_in_header = inserted_before(jpeg, '\xDB', std::string("\0\x11\x22", 3));
  struct Case {
    std::string name;
    std::string bytes;
    bool shown;
  } cases[] = {
      // "Corrupt JPEG data: 3 extraneous bytes before marker": every other viewer shows these.
      {"stray bytes between header segments", stray_in_header, true},
      {"stray bytes before the end marker", jpeg.substr(0, jpeg.size() - 2) + std::string("\0\x55\0", 3) + end_marker,
       true},
      {"stray bytes, then cut short", stray_in_header.substr(0, stray_in_header.size() * 2 / 3), false},
      {"stray bytes, end marker lost", stray_in_header.substr(0, stray_in_header.size() - 2), false},
      // The end marker stands where the picture data should go on: the rest would be grey.
      {"data cut short by an end marker", jpeg.substr(0, jpeg.size() / 2) + end_marker, false},
  };
  for (const Case& c : cases) {
    const auto image = decode(c.bytes, ImageFormat::Jpeg, 400);
    ASSERT_EQ(image.has_value(), c.shown) << c.name;
    if (image) {
      // Being decoded is not enough: a tolerated file must match the reference byte for byte, so a
      // partly grey picture fails here.
      EXPECT_EQ(image->pixels, clean->pixels) << c.name;
    }
  }
}

// A JPEG with four flat quadrants given in CMYK, stored inverted as Photoshop writes it (which
// TurboJPEG saves as YCCK with an Adobe marker, the common kind of CMYK file).
std::string cmyk_quadrants_jpeg(int side, const std::array<std::array<std::uint8_t, 4>, 4>& quadrant_cmyk) {
  std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Quadrants are numbered left to right, then top to bottom: the lower half adds 2 and the
      // right half adds 1. With side 64, x = 48 and y = 16 pick quadrant 1.
      const auto& q = quadrant_cmyk[static_cast<std::size_t>((y >= side / 2 ? 2 : 0) + (x >= side / 2 ? 1 : 0))];
      for (std::size_t i = 0; i < 4; ++i) {
        cmyk[(static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) * 4 + i] =
            static_cast<std::uint8_t>(255 - q[i]);
      }
    }
  }
  tjhandle tj = tjInitCompress();
  // A null buffer makes TurboJPEG allocate the output itself, so it has to go back through tjFree,
  // after its bytes are copied into the string.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // 4:4:4 sampling and quality 95 keep the flat colours close to their input, which the tolerance
  // in the colour test relies on.
  EXPECT_EQ(tjCompress2(tj, cmyk.data(), side, 0, side, TJPF_CMYK, &out, &size, TJSAMP_444, 95, 0), 0);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

TEST(DecodeThumbnail, CmykJpegsComeOutInTheirColours) {
  // Red, green, blue and a dark grey, in CMYK.
  const std::string jpeg = cmyk_quadrants_jpeg(64, {{{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 191}}});
  const auto image = decode(jpeg, ImageFormat::Jpeg, 400);
  ASSERT_TRUE(image);
  ASSERT_EQ((PixelSize{image->width, image->height}), (PixelSize{64, 64}));
  const std::array<std::uint32_t, 4> want{0xFF0000, 0x00FF00, 0x0000FF, 0x404040};
  for (std::size_t q = 0; q < 4; ++q) {
    // Samples are taken at the middle of each quadrant, away from the edges where compression
    // mixes neighbouring colours. Quadrant 2 is read at x = 16, y = 48.
    const std::size_t x = q % 2 == 0 ? 16 : 48, y = q < 2 ? 16 : 48;
    const std::uint8_t* px = &image->pixels[(y * 64 + x) * 4];
    for (std::size_t ch = 0; ch < 3; ++ch) {
      // The wanted colours are written 0xRRGGBB, so channel 0 (red) is shifted by 16, green by 8
      // and blue by 0.
      const int expected = static_cast<int>((want[q] >> (16 - 8 * ch)) & 0xFF);
      EXPECT_NEAR(px[ch], expected, 12) << "quadrant " << q << " channel " << ch;
    }
    // CMYK carries no transparency, so the alpha byte has to be filled in as opaque.
    EXPECT_EQ(px[3], 255);
  }
  // Scaled down like any other JPEG.
  const auto small = decode(jpeg, ImageFormat::Jpeg, 16);
  ASSERT_TRUE(small);
  EXPECT_EQ((PixelSize{small->width, small->height}), (PixelSize{16, 16}));
}

TEST(LoadThumbnail, ReadsByTheExtensionAndRefusesWhatItCannotRead) {
  testing::TempDir dir;
  // The upper-case extension must be recognised too.
  const auto jpeg = dir.write("IK2XYZ 20240501.JPG", testing::jpeg_bytes(600, 400));
  const auto text = dir.write("finta.jpg", "<html>pagina di errore</html>");
  // Sound JPEG bytes under an extension that is not accepted: the refusal can only come from the
  // name.
  const auto other = dir.write("carta.bmp", testing::jpeg_bytes(60, 40));
  const auto image = load_thumbnail(jpeg, 400);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 400u);
  EXPECT_FALSE(load_thumbnail(text, 400));
  EXPECT_FALSE(load_thumbnail(other, 400));
  EXPECT_FALSE(load_thumbnail(dir.path() / "manca.png", 400));
  // A directory is a path that exists but is no file, and it must give nothing, like the missing
  // one above.
  EXPECT_FALSE(load_thumbnail(dir.path(), 400));
}

}  // namespace
}  // namespace quiravel
