// Decoding card images from the network: sizes kept inside the asked box, and every damaged,
// oversized or disguised file refused instead of crashing or loading for ever.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gallery/image_decode.hpp"
#include "images.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

std::optional<RgbaImage> decode(const std::string& bytes, ImageFormat format, std::uint32_t size) {
  return decode_thumbnail({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, format, size);
}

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
    EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4) << c.name;
  }
}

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

TEST(LoadThumbnail, ReadsByTheExtensionAndRefusesWhatItCannotRead) {
  testing::TempDir dir;
  const auto jpeg = dir.write("IK2XYZ 20240501.JPG", testing::jpeg_bytes(600, 400));
  const auto text = dir.write("finta.jpg", "<html>pagina di errore</html>");
  const auto other = dir.write("carta.bmp", testing::jpeg_bytes(60, 40));
  const auto image = load_thumbnail(jpeg, 400);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 400u);
  EXPECT_FALSE(load_thumbnail(text, 400));
  EXPECT_FALSE(load_thumbnail(other, 400));
  EXPECT_FALSE(load_thumbnail(dir.path() / "manca.png", 400));
  EXPECT_FALSE(load_thumbnail(dir.path(), 400));
}

}  // namespace
}  // namespace quiravel
