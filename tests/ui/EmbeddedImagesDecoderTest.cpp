/*
 * Compares the editor's own PNG decoder, EmbeddedImages::decodePng, with JUCE's loader pixel by
 * pixel. It checks the bundled images and PNGs built here with libpng in every colour type, bit
 * depth and transparency form. makePng fills each image with seeded random bytes and writes it
 * through encode, which keeps libpng's error jump inside one function. expectSameImage then checks
 * format, size, the alpha property and every row. Further tests check that interlaced data falls
 * back to JUCE, that damaged or foreign data gives no image, and that getFromMemory shares one
 * decode without touching juce::ImageCache.
 */
#include "app/ui/EmbeddedImages.h"

#include "BinaryData.h"

#include <png.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace
{

// The editor decodes its images with its own row-by-row PNG decoder; these
// check that it gives exactly what JUCE's loader gives.

juce::Image decodeWithJuce (const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom (data, size);
}

void expectSameImage (const juce::Image& actual, const juce::Image& expected)
{
    // Stops at the first difference in format or size, because comparing rows of unequal images
    // would read past the smaller one.
    ASSERT_TRUE (actual.isValid());
    ASSERT_TRUE (expected.isValid());
    ASSERT_EQ (actual.getFormat(), expected.getFormat());
    ASSERT_EQ (actual.getWidth(), expected.getWidth());
    ASSERT_EQ (actual.getHeight(), expected.getHeight());
    // "unset" stands in when the property is absent, so two images that both lack it compare
    // equal.
    EXPECT_EQ (actual.getProperties()->getWithDefault ("originalImageHadAlpha", "unset"),
               expected.getProperties()->getWithDefault ("originalImageHadAlpha", "unset"));

    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (expected, juce::Image::BitmapData::readOnly);
    ASSERT_EQ (a.pixelStride, b.pixelStride);

    // Only width × pixelStride bytes of each row are compared, so padding at the row ends can
    // differ between the two images.
    for (int y = 0; y < a.height; ++y)
        ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)), 0)
            << "row " << y;
}

//==============================================================================
struct PngLayout
{
    // Fields are set positionally in the tests' brace lists, so their order must stay as it is.
    // The default layout is a 37×23 RGB 8-bit image with no transparency.
    int width = 37, height = 23;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false;
    // A palette index image uses one sample per pixel, which channelsOf gives through its default
    // case.
    int paletteSize = 0; // 0: as many colours as the bit depth can index
};

void writeToBlock (png_structp png, png_bytep data, size_t length)
{
    // The output stream is the one passed to png_set_write_fn in encode.
    static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (png))->write (data, length);
}

void flushNothing (png_structp)
{
}

int channelsOf (int colourType)
{
    switch (colourType)
    {
        case PNG_COLOR_TYPE_GRAY:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

bool encode (png_structp png, png_infop info, const PngLayout& layout, juce::MemoryOutputStream& out,
             png_bytepp rows, png_colorp palette, png_bytep paletteAlphas, png_color_16p transparentColour) noexcept
{
    // libpng reports errors by jumping back here, making this call return false. Destructors are
    // skipped by such a jump, so this function keeps nothing that needs one.
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_write_fn (png, &out, writeToBlock, flushNothing);

    // Lets indices past the end of a short palette through, as a reader can meet them.
    png_set_check_for_invalid_index (png, 0);
    png_set_IHDR (png, info, (png_uint_32) layout.width, (png_uint_32) layout.height, layout.bitDepth, layout.colourType,
                  layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
    {
        // With no size given, the palette holds every index the depth can reach; 4 bits gives 16
        // colours. A size of 100 at 8 bits leaves indices 100 to 255 past the end.
        const auto numColours = layout.paletteSize > 0 ? layout.paletteSize : 1 << layout.bitDepth;
        png_set_PLTE (png, info, palette, numColours);

        // Only the first half of the palette gets alpha values; by the PNG standard, entries past
        // them are opaque.
        if (layout.transparency)
            png_set_tRNS (png, info, paletteAlphas, numColours / 2, nullptr);
    }
    else if (layout.transparency)
    {
        // Outside palettes, transparency is a single colour: every pixel of exactly that colour
        // becomes transparent.
        png_set_tRNS (png, info, nullptr, 0, transparentColour);
    }

    png_write_info (png, info);
    png_write_image (png, rows);
    png_write_end (png, info);
    return true;
}

juce::MemoryBlock makePng (const PngLayout& layout)
{
    // Rows are packed bits, rounded up to whole bytes. For example, a 37-pixel 1-bit grey row
    // needs (37 + 7) / 8 = 5 bytes, and 16-bit RGB needs 37 × 48 / 8 = 222.
    const auto bitsPerPixel = channelsOf (layout.colourType) * layout.bitDepth;
    const auto rowBytes = (size_t) ((layout.width * bitsPerPixel + 7) / 8);

    // The seed comes from the colour type and depth, so each layout gets the same pixels on every
    // run.
    juce::Random random (layout.colourType * 100 + layout.bitDepth);
    std::vector<png_byte> pixels (rowBytes * (size_t) layout.height);

    for (auto& byte : pixels)
        byte = (png_byte) random.nextInt (256);

    // A run of one colour, so the transparent colour occurs.
    std::fill (pixels.begin(), pixels.begin() + (std::ptrdiff_t) rowBytes, (png_byte) 0x11);

    std::vector<png_bytep> rows;

    for (int y = 0; y < layout.height; ++y)
        rows.push_back (pixels.data() + rowBytes * (size_t) y);

    std::vector<png_color> palette (256);
    std::vector<png_byte> paletteAlphas (256);

    for (size_t i = 0; i < palette.size(); ++i)
    {
        palette[i] = { (png_byte) (i * 7), (png_byte) (255 - i), (png_byte) (i * 3 + 1) };
        paletteAlphas[i] = (png_byte) (i * 37);
    }

    // The grey value is cut to the bit depth and repeated across 16 bits, so it equals the samples
    // that the 0x11 bytes of the first row unpack to. At 4 bits, 0x11 & 15 is 1, and each 0x11
    // byte holds two samples of 1.
    const auto grey = (png_uint_16) (layout.bitDepth == 16 ? 0x1111 : 0x11 & ((1 << layout.bitDepth) - 1));
    png_color_16 transparentColour { 0, grey, grey, grey, grey };

    juce::MemoryOutputStream out;
    auto png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto info = png_create_info_struct (png);
    // The write struct uses libpng's default error handlers, which jump to the buffer set up in
    // encode.
    const auto ok = encode (png, info, layout, out, rows.data(), palette.data(), paletteAlphas.data(), &transparentColour);
    // The structs are freed whether or not encoding worked. A failure is reported by EXPECT_TRUE
    // and still gives back whatever was written.
    png_destroy_write_struct (&png, &info);

    EXPECT_TRUE (ok);
    return out.getMemoryBlock();
}

juce::String describe (const PngLayout& layout)
{
    // Builds the label that SCOPED_TRACE attaches to a failing layout.
    return "colour type " + juce::String (layout.colourType) + ", " + juce::String (layout.bitDepth) + " bits"
           + (layout.transparency ? ", tRNS" : "") + (layout.interlaced ? ", interlaced" : "")
           + (layout.paletteSize > 0 ? ", " + juce::String (layout.paletteSize) + " colours" : juce::String());
}

} // namespace

TEST (EmbeddedImageDecoding, TheProgramsImagesDecodeAsWithJuce)
{
    const std::pair<const char*, int> images[] {
        { BinaryData::bg_png, BinaryData::bg_pngSize },
        { BinaryData::prod_png, BinaryData::prod_pngSize },
        { BinaryData::ZorvaneLogo_png, BinaryData::ZorvaneLogo_pngSize },
    };

    for (auto [data, size] : images)
        expectSameImage (EmbeddedImages::decodePng (data, (size_t) size), decodeWithJuce (data, (size_t) size));
}

TEST (EmbeddedImageDecoding, EveryPngFormatDecodesAsWithJuce)
{
    std::vector<PngLayout> layouts;

    // Grey covers every bit depth up to 16, palettes every depth up to 8, and each is tried with
    // and without tRNS.
    for (int depth : { 1, 2, 4, 8, 16 })
        for (bool transparency : { false, true })
            layouts.push_back ({ 37, 23, PNG_COLOR_TYPE_GRAY, depth, false, transparency });

    for (int depth : { 1, 2, 4, 8 })
        for (bool transparency : { false, true })
            layouts.push_back ({ 37, 23, PNG_COLOR_TYPE_PALETTE, depth, false, transparency });

    // Indices past the end of the palette.
    for (bool transparency : { false, true })
        layouts.push_back ({ 37, 23, PNG_COLOR_TYPE_PALETTE, 8, false, transparency, 100 });

    for (int type : { PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY_ALPHA })
        for (int depth : { 8, 16 })
            layouts.push_back ({ 37, 23, type, depth, false, false });

    for (int depth : { 8, 16 })
        layouts.push_back ({ 37, 23, PNG_COLOR_TYPE_RGB, depth, false, true });

    // A 1×1 image covers the smallest row and image.
    layouts.push_back ({ 1, 1, PNG_COLOR_TYPE_RGB, 8, false, false });

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (describe (layout).toStdString());
        const auto png = makePng (layout);
        expectSameImage (EmbeddedImages::decodePng (png.getData(), png.getSize()), decodeWithJuce (png.getData(), png.getSize()));
    }
}

TEST (EmbeddedImageDecoding, InterlacedImagesAreLeftToJuce)
{
    const auto png = makePng ({ 37, 23, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false });

    // decodePng gives no image for interlaced data, while getFromMemory falls back to JUCE and
    // gets the same pixels.
    EXPECT_FALSE (EmbeddedImages::decodePng (png.getData(), png.getSize()).isValid());
    expectSameImage (EmbeddedImages::getFromMemory (png.getData(), (int) png.getSize()),
                     decodeWithJuce (png.getData(), png.getSize()));
}

TEST (EmbeddedImageDecoding, DamagedOrForeignDataGivesNoImage)
{
    const auto png = makePng ({});

    EXPECT_FALSE (EmbeddedImages::decodePng (nullptr, 0).isValid());
    EXPECT_FALSE (EmbeddedImages::decodePng ("GIF89a", 6).isValid());

    // Cuts that end inside the signature, the header and the image data must all fail instead of
    // giving a partial image.
    for (size_t size : { (size_t) 8, (size_t) 40, png.getSize() / 2, png.getSize() - 13 })
        EXPECT_FALSE (EmbeddedImages::decodePng (png.getData(), size).isValid()) << size;

    juce::MemoryBlock damaged (png);
    // One byte in the middle is altered, so the file's structure survives but its contents do not
    // match.
    static_cast<char*> (damaged.getData())[damaged.getSize() / 2] ^= 0x5a;
    EXPECT_FALSE (EmbeddedImages::decodePng (damaged.getData(), damaged.getSize()).isValid());
}

// juce::ImageCache checks what it holds on a two-second timer, which would wake
// the idle editor: the embedded images are shared without it.
TEST (EmbeddedImageDecoding, DecodesOnceAndSharesWithoutTheImageCache)
{
    const auto ours = EmbeddedImages::getFromMemory (BinaryData::prod_png, BinaryData::prod_pngSize);

    // Nothing is stored in JUCE's cache under the data's address.
    EXPECT_FALSE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) BinaryData::prod_png).isValid());
    // A second request returns an image equal to the first, so the decode is shared, not repeated.
    EXPECT_TRUE (EmbeddedImages::getFromMemory (BinaryData::prod_png, BinaryData::prod_pngSize) == ours);
    expectSameImage (ours, decodeWithJuce (BinaryData::prod_png, (size_t) BinaryData::prod_pngSize));
}
