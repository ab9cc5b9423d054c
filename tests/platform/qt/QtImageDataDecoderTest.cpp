#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/qt/QtImageDataDecoder.h"

namespace vorsett {
namespace {

std::string png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

TEST(QtImageDataDecoder, DecodesSmallImagesAndRefusesLargeOnesFromTheirHeader) {
    QtImageDataDecoder decoder;
    std::shared_ptr<const Image> icon = decoder.decode(png(88, 88));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixelWidth(), 88);
    EXPECT_EQ(icon->pixel(10, 10), 0xffc82828u);
    EXPECT_TRUE(decoder.decode(png(ImageDataDecoder::largestSide, 4)));
    EXPECT_FALSE(decoder.decode(png(ImageDataDecoder::largestSide + 1, 4)));

    // A header that claims a huge image over a few bytes is refused without decoding.
    std::string claimed = png(4, 4);
    auto writeBigEndian = [&](std::size_t at, uint32_t value) {
        for (int shift = 24, index = 0; shift >= 0; shift -= 8, ++index) {
            claimed[at + static_cast<std::size_t>(index)] =
                static_cast<char>((value >> shift) & 0xff);
        }
    };
    writeBigEndian(16, 100000);  // width in the IHDR chunk
    writeBigEndian(20, 100000);  // height
    EXPECT_FALSE(decoder.decode(claimed));
    EXPECT_FALSE(decoder.decode("not an image"));
    EXPECT_FALSE(decoder.decode(""));
}

}  // namespace
}  // namespace vorsett
